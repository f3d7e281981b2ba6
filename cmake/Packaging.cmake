# Installing and the release archives.
#
# `cmake --install` puts the programs in bin/ and, but for Windows, the
# manual pages in share/man/man1/. CPack (the release-linux and
# release-windows workflows, tools/release.sh) makes one archive of that
# tree for players, pictorix-<version>-<system>-x86_64 (.tar.gz on Linux,
# .zip on Windows), with the player's guide as README.txt, LICENSE and
# example/, a Korvath folder to try the programs on, beside bin/.
include(GNUInstallDirs)

install(TARGETS pictorix kvres RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/man/pictorix.1 ${PROJECT_SOURCE_DIR}/man/kvres.1
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The player's files stand at the top of the archive only, not in an
# installed prefix such as /usr/local. A Windows player gets the texts with
# CR LF line ends, which every Windows editor shows; the example folder is
# copied byte for byte, as a Korvath folder holds it.
set(PICTORIX_ARCHIVE_TOP ${PROJECT_BINARY_DIR}/archive-top)
file(REMOVE_RECURSE ${PICTORIX_ARCHIVE_TOP})
function(pictorix_archive_text source name)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} content)
  if(WIN32)
    string(REPLACE "\n" "\r\n" content "${content}")
  endif()
  file(WRITE ${PICTORIX_ARCHIVE_TOP}/${name} "${content}")
endfunction()
pictorix_archive_text(${PROJECT_SOURCE_DIR}/docs/player/README.txt README.txt)
pictorix_archive_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE)
file(GLOB_RECURSE PICTORIX_EXAMPLE_FILES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/korvath/*)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PICTORIX_EXAMPLE_FILES})
file(COPY ${PROJECT_SOURCE_DIR}/examples/korvath/ DESTINATION ${PICTORIX_ARCHIVE_TOP}/example)
# Statically linked programs hold the GNU C library, whose licence (LGPL
# 2.1) goes with every copy.
if(PICTORIX_STATIC_PROGRAMS AND NOT WIN32)
  set(PICTORIX_LGPL_TEXT /usr/share/common-licenses/LGPL-2.1 CACHE FILEPATH
    "The text of the LGPL 2.1, shipped with statically linked programs")
  if(NOT EXISTS ${PICTORIX_LGPL_TEXT})
    message(FATAL_ERROR "No LGPL 2.1 text at ${PICTORIX_LGPL_TEXT} (Debian: base-files)")
  endif()
  pictorix_archive_text(${PICTORIX_LGPL_TEXT} licences/LGPL-2.1.txt)
endif()
set(CPACK_INSTALLED_DIRECTORIES "${PICTORIX_ARCHIVE_TOP};.")

if(WIN32)
  set(PICTORIX_ARCHIVE_SYSTEM windows)
  set(CPACK_GENERATOR ZIP)
else()
  set(PICTORIX_ARCHIVE_SYSTEM linux)
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_NAME pictorix)
set(CPACK_PACKAGE_VENDOR "Pictorix")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME
    pictorix-${PROJECT_VERSION}-${PICTORIX_ARCHIVE_SYSTEM}-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
