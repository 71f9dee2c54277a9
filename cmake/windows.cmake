# The Windows viewer: the program's own sources against the real Win32 and DirectDraw, with the
# version resource, the manifest and the icon, as one static GUI executable (quarnel.exe in the
# build folder's top); and the zip a Windows user unpacks (the package target).
enable_language(RC)

# The manifest names the processor it was built for, as Windows expects of an application's own.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(QUARNEL_MANIFEST_ARCH amd64)
  set(QUARNEL_WINDOWS_KIND win64)
else()
  set(QUARNEL_MANIFEST_ARCH x86)
  set(QUARNEL_WINDOWS_KIND win32)
endif()
set(QUARNEL_RESOURCE_DIR ${CMAKE_BINARY_DIR}/resources)
configure_file(packaging/windows/quarnel.manifest.in ${QUARNEL_RESOURCE_DIR}/quarnel.manifest
               @ONLY)

add_executable(quarnel WIN32 ${QUARNEL_PROGRAM_SOURCES} viewer/version.rc viewer/resources.rc)
target_include_directories(quarnel PRIVATE ${CMAKE_SOURCE_DIR} ${QUARNEL_RESOURCE_DIR})
# windres reads the files an .rc names itself; the build cannot see that they were used.
set_source_files_properties(viewer/resources.rc PROPERTIES OBJECT_DEPENDS
  "${QUARNEL_RESOURCE_DIR}/quarnel.manifest;${CMAKE_SOURCE_DIR}/packaging/icons/quarnel.ico")
target_link_libraries(quarnel PRIVATE ddraw user32 gdi32)
# Both run-times linked in, so the one file runs on a bare system with no mingw DLLs beside it.
target_link_options(quarnel PRIVATE -static -static-libgcc -static-libstdc++)
set_target_properties(quarnel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The palette converter, a console program (tools/convert).
add_subdirectory(${CMAKE_SOURCE_DIR}/tools/convert ${CMAKE_BINARY_DIR}/tools/convert)

# A console tool for the Windows tests: the program's brightness code with the platform's pow.
add_executable(brightness_tables tests/windows/brightness_tables.cpp palette/brightness.cpp
                                 palette/work_palette.cpp)
target_include_directories(brightness_tables PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(brightness_tables PRIVATE user32)
target_link_options(brightness_tables PRIVATE -static -static-libgcc -static-libstdc++)
set_target_properties(brightness_tables PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# Console tools for the Windows tests of quarnel-convert: a stand-in for quarnel.exe that --view
# runs, ending with any exit code asked of it; and write_all on Win32's own files and pipes.
add_executable(viewer_stand_in tests/windows/viewer_stand_in.cpp)
add_executable(write_all_check tests/windows/write_all_check.cpp)
target_link_libraries(write_all_check PRIVATE quarnel_tool_common)
foreach(helper viewer_stand_in write_all_check)
  target_include_directories(${helper} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_options(${helper} PRIVATE -static -static-libgcc -static-libstdc++)
  set_target_properties(${helper} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endforeach()

# ---- The zip ----

# README.txt and LICENSE.txt with CRLF line ends, made from their sources at build time.
set(QUARNEL_ZIP_TEXTS)
foreach(pair "packaging/windows/README.txt.in|README.txt|VERSION" "LICENSE|LICENSE.txt|")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 name)
  list(GET pair 2 versioned)
  set(out ${CMAKE_BINARY_DIR}/zip/${name})
  set(version_arg)
  if(versioned)
    set(version_arg -DVERSION=${PROJECT_VERSION})
  endif()
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/${source} -DOUT=${out} ${version_arg}
            -P ${CMAKE_SOURCE_DIR}/cmake/crlf_text.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/${source} ${CMAKE_SOURCE_DIR}/cmake/crlf_text.cmake
    COMMENT "Writing ${name} with CRLF line ends" VERBATIM)
  list(APPEND QUARNEL_ZIP_TEXTS ${out})
endforeach()
add_custom_target(quarnel_zip_texts ALL DEPENDS ${QUARNEL_ZIP_TEXTS})

file(GLOB QUARNEL_SAMPLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/samples/*.pal)
install(TARGETS quarnel quarnel-convert RUNTIME DESTINATION .)
install(FILES ${QUARNEL_ZIP_TEXTS} DESTINATION .)
install(FILES ${QUARNEL_SAMPLES} DESTINATION samples)

# Beside the .deb in the source tree's build/packages, whatever this build folder is called.
set(QUARNEL_PACKAGE_DIR ${CMAKE_SOURCE_DIR}/build/packages
    CACHE PATH "Where the package target leaves the zip")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quarnel)
set(CPACK_PACKAGE_VENDOR "the Quarnel developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME quarnel-${PROJECT_VERSION}-${QUARNEL_WINDOWS_KIND})
set(CPACK_PACKAGE_DIRECTORY ${QUARNEL_PACKAGE_DIR})
# Explorer's "Extract All" already makes a folder named for the zip; a top folder inside would
# nest a second one in it.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
# The build is RelWithDebInfo; the debug information stays in the build folder's exe.
set(CPACK_STRIP_FILES ON)
include(CPack)

# ---- The installer ----

# Debian's NSIS (nsis) builds it from a stripped copy of the zip's files and the GUI-subsystem
# converter that Explorer runs; the file list it installs and removes is written from the same
# list as that copy, so the two cannot differ.
find_program(QUARNEL_MAKENSIS makensis)
set(QUARNEL_INSTALLER_DIR ${CMAKE_BINARY_DIR}/installer)
set(QUARNEL_INSTALLER_STAGE ${QUARNEL_INSTALLER_DIR}/stage)
# The 32-bit one is the package, beside the zip; the x86-64 one, which the Windows checks run
# where 32-bit code cannot run, stays in its build folder.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(QUARNEL_NSIS_TARGET amd64-unicode)
  set(QUARNEL_INSTALLER ${CMAKE_BINARY_DIR}/quarnel-${PROJECT_VERSION}-win64-setup.exe)
else()
  set(QUARNEL_NSIS_TARGET x86-unicode)
  set(QUARNEL_INSTALLER ${QUARNEL_PACKAGE_DIR}/quarnel-${PROJECT_VERSION}-win32-setup.exe)
endif()

set(installer_files quarnel.exe quarnel-convert.exe quarnel-convertw.exe README.txt LICENSE.txt)
foreach(sample ${QUARNEL_SAMPLES})
  get_filename_component(name ${sample} NAME)
  list(APPEND installer_files samples\\${name})
endforeach()
set(files_nsh "; Written by cmake/windows.cmake: every file the installer puts in and takes out.\n")
string(APPEND files_nsh "!macro QUARNEL_EACH_FILE CALL\n")
foreach(name ${installer_files})
  string(APPEND files_nsh "  !insertmacro \${CALL} \"${name}\"\n")
endforeach()
string(APPEND files_nsh "!macroend\n")
file(WRITE ${QUARNEL_INSTALLER_DIR}/files.nsh "${files_nsh}")

if(QUARNEL_MAKENSIS)
  add_custom_target(installer
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${QUARNEL_INSTALLER_STAGE}
    COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${QUARNEL_INSTALLER_STAGE}
            --strip
    COMMAND ${CMAKE_STRIP} -o ${QUARNEL_INSTALLER_STAGE}/quarnel-convertw.exe
            $<TARGET_FILE:quarnel-convertw>
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUARNEL_PACKAGE_DIR}
    COMMAND ${QUARNEL_MAKENSIS} -V2 -NOCD -DVERSION=${PROJECT_VERSION}
            "-DPUBLISHER=${CPACK_PACKAGE_VENDOR}" -DSTAGE=${QUARNEL_INSTALLER_STAGE}
            -DFILES=${QUARNEL_INSTALLER_DIR}/files.nsh
            -DICON=${CMAKE_SOURCE_DIR}/packaging/icons/quarnel.ico
            -DOUTFILE=${QUARNEL_INSTALLER} -DTARGET=${QUARNEL_NSIS_TARGET}
            ${CMAKE_SOURCE_DIR}/packaging/windows/quarnel.nsi
    DEPENDS quarnel quarnel-convert quarnel-convertw quarnel_zip_texts
            ${CMAKE_SOURCE_DIR}/packaging/windows/quarnel.nsi
    COMMENT "Making ${QUARNEL_INSTALLER} with makensis" VERBATIM)
else()
  add_custom_target(installer
    COMMAND ${CMAKE_COMMAND} -E echo
            "the installer needs makensis (Debian: nsis); scripts/setup.sh installs it"
    COMMAND ${CMAKE_COMMAND} -E false VERBATIM)
endif()
