# The Debian package: the `package` target makes tesmorel_<version>_amd64.deb of what
# cmake/Install.cmake installs, under /usr, its library dependencies worked out by dpkg-shlibdeps
# (package dpkg-dev) from the programs themselves. The files' times are SOURCE_DATE_EPOCH's when
# it is set, so that one commit packaged twice gives the same files.
set(TESMOREL_PACKAGE_MAINTAINER "Tesmorel developers <tesmorel@localhost>"
  CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tesmorel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TESMOREL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package carries the programs without their debugging sections, whose paths are the build's.
set(CPACK_STRIP_FILES ON)
# Only what lies in the staging folder, with no path of this machine's.
set(CPACK_SET_DESTDIR OFF)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Videos are made by the ffmpeg program, and git runs the pre-commit hook; tesmorel-render needs
# no X server (without one it draws through Mesa's EGL, which libegl1 brings).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ffmpeg")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "git")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live viewer and headless renderer for GLSL shader pairs")
# The long description, under the summary line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "tesmorel draws a vertex and fragment shader pair on a teapot, a cube, a sphere
or the author's own model, and rebuilds it whenever one of its files is saved.
tesmorel-render draws the same frames to PNG pictures, numbered sequences and
videos, and checks that shader pairs build, with diagnostics for editors and
continuous integration.")

include(CPack)
