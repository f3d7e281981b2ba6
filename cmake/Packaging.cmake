# Installing and the release archives.
#
# `cmake --install` puts the programs in bin/ and the manual pages in
# share/man/man1/. CPack (the release-linux and release-windows workflows,
# tools/release.sh) makes one archive of that tree for players,
# pictorix-<version>-<system>-x86_64 (.tar.gz on Linux, .zip on Windows),
# with the README and GETTING-STARTED.txt beside bin/.
include(GNUInstallDirs)

install(TARGETS pictorix kvres RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/man/pictorix.1 ${PROJECT_SOURCE_DIR}/man/kvres.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The player's texts stand at the top of the archive only, not in an
# installed prefix such as /usr/local. A Windows player gets them with
# CR LF line ends, which every Windows editor shows.
set(PICTORIX_ARCHIVE_TOP ${PROJECT_BINARY_DIR}/archive-top)
foreach(text README.md docs/GETTING-STARTED.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${text})
  file(READ ${PROJECT_SOURCE_DIR}/${text} content)
  if(WIN32)
    string(REPLACE "\n" "\r\n" content "${content}")
  endif()
  get_filename_component(name ${text} NAME)
  file(WRITE ${PICTORIX_ARCHIVE_TOP}/${name} "${content}")
endforeach()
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
