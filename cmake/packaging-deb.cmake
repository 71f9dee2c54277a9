# Install rules for Linux and the .deb that CPack makes from them:
#   cmake --install build [--prefix DIR]        installs the viewer and its files
#   cmake --build build --target package        leaves build/packages/quarnel_<version>_<arch>.deb
include(GNUInstallDirs)

set(QUARNEL_MAINTAINER "The Quarnel developers <quarnel@example.org>"
    CACHE STRING "The .deb's Maintainer field")

set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(staged ${CMAKE_BINARY_DIR}/packaging)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Every program the package holds, each with its manual page packaging/<program>.1. A program
# this build could not make is left out of the install rules together with its page, and the
# package target then refuses (below): QUARNEL_NOT_BUILT names each such program and what it needs.
set(QUARNEL_PACKAGE_PROGRAMS quarnel quarnel-record quarnel-convert)
set(QUARNEL_MANUAL_PAGES)
foreach(program ${QUARNEL_PACKAGE_PROGRAMS})
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    list(APPEND QUARNEL_MANUAL_PAGES ${program}.1)
  elseif(NOT QUARNEL_NOT_BUILT MATCHES "(^|;)${program}:")
    message(FATAL_ERROR "the package holds ${program}, but no target makes it and "
                        "QUARNEL_NOT_BUILT does not say why")
  endif()
endforeach()

# The sample palettes, in the package's data folder.
set(QUARNEL_SAMPLES_DIR ${CMAKE_INSTALL_DATADIR}/quarnel)
file(GLOB QUARNEL_SAMPLE_PALETTES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/samples/*.pal)
install(FILES ${QUARNEL_SAMPLE_PALETTES} DESTINATION ${QUARNEL_SAMPLES_DIR})

# The menu entry, the palette file types it and the converter's hidden entry open (the converter
# shows the other formats through --view), and the icons they show.
install(FILES ${packaging}/quarnel.desktop ${packaging}/quarnel-convert.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${packaging}/quarnel-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME quarnel.xml)
install(DIRECTORY ${packaging}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        FILES_MATCHING PATTERN "*.png")

# The manual page names the samples' folder under the prefix of this install (CPack installs
# with DESTDIR, so the prefix is the package's own). It and the changelog go in gzipped without a
# name or time in the gzip header, so that the same sources give the same bytes; each install
# makes them in a folder of its own.
install(CODE "
  set(QUARNEL_SAMPLES \"\${CMAKE_INSTALL_PREFIX}/${QUARNEL_SAMPLES_DIR}\")
  set(QUARNEL_VERSION ${PROJECT_VERSION})
  string(MD5 tag \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(out \"${staged}/\${tag}\")
  foreach(page ${QUARNEL_MANUAL_PAGES})
    configure_file(\"${packaging}/\${page}\" \"\${out}/\${page}\" @ONLY)
  endforeach()
  configure_file(\"${packaging}/changelog\" \"\${out}/changelog\" COPYONLY)
  foreach(page ${QUARNEL_MANUAL_PAGES} changelog)
    execute_process(COMMAND gzip -9n -c \"\${out}/\${page}\" OUTPUT_FILE \"\${out}/\${page}.gz\"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR \"gzip \${out}/\${page} failed\")
    endif()
  endforeach()
  foreach(page ${QUARNEL_MANUAL_PAGES})
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\" TYPE FILE
         FILES \"\${out}/\${page}.gz\")
  endforeach()
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\" TYPE FILE
       FILES \"\${out}/changelog.gz\")
")
# The software centres' listing, named for its component id.
install(FILES ${packaging}/quarnel.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME io.github.quarnel.quarnel.metainfo.xml)

# The user's README with what its links point at, in the same places as in the source tree.
install(FILES ${packaging}/copyright ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/screenshot.png ${CMAKE_SOURCE_DIR}/docs/cycling.gif
              ${CMAKE_SOURCE_DIR}/docs/DEVELOPING.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

# The .deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarnel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quarnel developers")
set(CPACK_PACKAGE_CONTACT ${QUARNEL_MAINTAINER})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen viewer for 256-colour palette files")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Quarnel shows every entry of a 768-byte palette file at once, as a 16 x 16\n"
  "grid of blocks filling the screen, each block exactly its entry's colour.\n"
  "Over the file's colours it runs a palette animation: five colour-cycling\n"
  "ranges and a pulsing entry. Keys bend the colours through a brightness\n"
  "curve and change the animation's speed.\n"
  "\n"
  "Three sample palettes come with it, and it opens .pal files from the\n"
  "desktop's menu and file manager.\n"
  "\n"
  "quarnel-convert converts GIMP, JASC-PAL, RIFF, Adobe and hex palettes and\n"
  "the palettes of PNG and GIF images to the viewer's 6-bit file and back,\n"
  "and shows any of them in the viewer, also on a double-click.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# Plain strip keeps the compiler's .comment notes; the packaged programs lose them too.
set(CPACK_QUARNEL_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/packaging-deb-notes.cmake)
# The installed paths (the manual page's among them) are the package's, not the staging folder's.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUARNEL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_QUARNEL_PROGRAMS ${QUARNEL_PACKAGE_PROGRAMS})

if(QUARNEL_NOT_BUILT)
  # A package without one of its programs is not made at all: the package target says which
  # program is missing and what to install, instead of leaving out the program.
  set(say COMMAND ${CMAKE_COMMAND} -E echo "the package cannot be made: this build lacks")
  foreach(line ${QUARNEL_NOT_BUILT})
    list(APPEND say COMMAND ${CMAKE_COMMAND} -E echo "  ${line}")
  endforeach()
  add_custom_target(package ${say}
                    COMMAND ${CMAKE_COMMAND} -E echo
                            "Install what is named, then configure this build folder again."
                    COMMAND ${CMAKE_COMMAND} -E false
                    VERBATIM)
else()
  include(CPack)
endif()
