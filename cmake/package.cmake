# The Debian package: `cpack -G DEB` in a build directory packs everything
# `cmake --install` puts in place (zidez, the kit's programs, the kit files
# and the demo kit, the man page, the bash completion) under /usr. The
# shared libraries the programs link become the package's dependencies
# (dpkg-shlibdeps); zidez reads terminfo, and its shell and the kit's
# demo stand-ins are sh scripts.
set(CPACK_PACKAGE_NAME zidez)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "menu front-end of the ZRM Starter Kit for programmable-logic designs")
set(CPACK_PACKAGE_DESCRIPTION
    "zidez is a full-screen 80x25 text-mode front-end for a programmable-logic design kit: a main menu of design tasks, a directory browser, compiler and simulator option menus, device selection, a quick-reference viewer and keystroke macros. The package holds the kit's programs (compiler, simulator, tutorial), the kit files and a demo kit.")
set(CPACK_PACKAGE_CONTACT "zidez developers <zidez@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "ncurses-base")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://localhost/zidez")
include(CPack)
