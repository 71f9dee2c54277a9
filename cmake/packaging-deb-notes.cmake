# Run by CPack on the staged files before it makes the .deb: checks that every program of the
# package is staged, and drops the .comment section (the compiler's version notes) from each, as
# Debian's own packages do.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*")
if(NOT programs)
  message(FATAL_ERROR "no programs staged under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
# The last guard against a program dropped on the way: the staged programs are exactly the
# package's table of programs.
set(names)
foreach(program ${programs})
  get_filename_component(name ${program} NAME)
  list(APPEND names ${name})
endforeach()
set(expected ${CPACK_QUARNEL_PROGRAMS})
list(SORT names)
list(SORT expected)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "staged programs: ${names}; the package holds: ${expected}")
endif()

foreach(program ${programs})
  execute_process(COMMAND ${CPACK_QUARNEL_OBJCOPY} --remove-section=.comment ${program}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "objcopy ${program} failed")
  endif()
endforeach()
