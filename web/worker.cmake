# Writes the site's service worker from its template: the list of the site's files and a version
# made of their names and contents (and the template's), so that any change to the site is a new
# worker and a new cache.
#   cmake -DSITE=<site folder> -DTEMPLATE=<service-worker.js> -P worker.cmake
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${SITE} ${SITE}/*)
list(REMOVE_ITEM files service-worker.js)
list(SORT files)
file(READ ${TEMPLATE} template)
set(summary "${template}")
set(names "")
foreach(name ${files})
  file(SHA256 ${SITE}/${name} hash)
  string(APPEND summary "${name} ${hash}\n")
  if(names)
    string(APPEND names ", ")
  endif()
  string(APPEND names "\"${name}\"")
endforeach()
string(SHA256 version "${summary}")
string(SUBSTRING ${version} 0 16 VERSION)
set(FILES "${names}")
string(CONFIGURE "${template}" worker @ONLY)
file(WRITE ${SITE}/service-worker.js "${worker}")
