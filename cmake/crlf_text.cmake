# Writes a text file for Windows readers, run as a build step:
#   cmake -DIN=source -DOUT=file [-DVERSION=x.y.z.w] -P crlf_text.cmake
# Every line end becomes CRLF, whatever the source has (Notepad before Windows 10 1809 shows
# LF-only text as one long line); with VERSION, @PROJECT_VERSION@ is filled in.
file(READ "${IN}" text)
if(DEFINED VERSION)
  set(PROJECT_VERSION "${VERSION}")
  string(CONFIGURE "${text}" text @ONLY)
endif()
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
