# The programs' install rules and the Debian package (scripts/package.sh runs cpack).
include(GNUInstallDirs)

foreach(program brindle brindle-cli brindle-share-server)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
# The code colouring module, found by the programs as ../lib/brindle/modules/ from their bin/
# (a folder ldconfig need not know, two levels below lib/).
install(TARGETS brindle_colouring LIBRARY DESTINATION lib/brindle/modules)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brindle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Brindle")
# Who answers for the package: set by whoever builds it (scripts/package.sh takes the git
# user's name and address when it is not set, and refuses to package without one).
set(BRINDLE_PACKAGE_MAINTAINER "" CACHE STRING "The Debian package's maintainer: NAME <ADDRESS>")
set(CPACK_PACKAGE_CONTACT "${BRINDLE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop knowledge base for programming posts")
# Lines of at most 80 columns (lintian), with the leading blank the control file adds.
set(CPACK_PACKAGE_DESCRIPTION
    "Brindle keeps a personal knowledge base of programming posts: questions\n\
with their answers, code tips and notes, in groups of plain text files. It\n\
searches titles and full texts, finds duplicate posts by their keyword\n\
fingerprint, imports folders, packs large groups into a compressed library\n\
and shares posts with a sharing server.\n\
.\n\
The package holds the desktop program brindle, the command-line tool\n\
brindle-cli and the sharing server brindle-share-server.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link, found by dpkg-shlibdeps (libssl3 among them: the sharing
# server links it, and the desktop program loads its libcrypto for fingerprints and the stored
# password), and what the programs load at run time that no link shows: Qt's platform
# plugins, libcurl for sharing, and the language definitions of the code
# colouring (libsource-highlight-common, read from its data folder).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libcurl4 (>= 7.85), libsource-highlight-common (>= 3.1.9)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
