# The programs' install rules and the Debian package (scripts/package.sh runs cpack).
include(GNUInstallDirs)

foreach(program brindle brindle-cli brindle-share-server)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brindle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brindle")
set(CPACK_PACKAGE_CONTACT "Brindle maintainers <brindle@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop knowledge base for programming posts")
set(CPACK_PACKAGE_DESCRIPTION
    "Brindle keeps a personal knowledge base of programming posts: questions with their\n\
answers, code tips and notes, in groups of plain text files. It searches titles and full\n\
texts, finds duplicate posts by their keyword fingerprint, imports folders, packs large\n\
groups into a compressed library and shares posts with a sharing server.\n\
.\n\
The package holds the desktop program brindle, the command-line tool brindle-cli and the\n\
sharing server brindle-share-server.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, found by dpkg-shlibdeps, and Qt's platform plugins, which
# the desktop program loads at run time (no link shows them).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
