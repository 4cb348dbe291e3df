# SPDX-License-Identifier: GPL-3.0-or-later
# Debian packages from the install rules: `cpack -G DEB` in the build folder
# writes vistrel_VERSION_ARCH.deb (the window, the command-line tool and what
# a desktop needs to show them) and vistrel-tools_VERSION_ARCH.deb (the camera
# simulator), both GPL-3.0-or-later with dist/copyright. Only the components
# named here are packaged, so nothing a test, benchmark or fuzz harness might
# install can slip in.

set(CPACK_PACKAGE_NAME vistrel)
set(CPACK_PACKAGE_VENDOR "Vistrel developers")
set(CPACK_PACKAGE_CONTACT "Vistrel developers <dev@vistrel.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vistrel developers <dev@vistrel.example>")
# project(VERSION) in the top CMakeLists.txt, the one version of everything.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})

set(CPACK_COMPONENTS_ALL vistrel tools)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends come from the libraries the installed programs link, per package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Debian ships stripped programs; their symbols stay in the build tree.
set(CPACK_STRIP_FILES ON)
# Control files with the modes Debian's tools give them (lintian checks).
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_VISTREL_PACKAGE_NAME vistrel)
# Loaded at run time, so shlibdeps cannot see them: the SVG plugins draw the
# program's icon.
set(CPACK_DEBIAN_VISTREL_PACKAGE_DEPENDS "libqt6svg6")
# The window layouts were made with Liberation Sans' metrics; the Chinese and
# Japanese texts need CJK glyphs.
set(CPACK_DEBIAN_VISTREL_PACKAGE_RECOMMENDS "fonts-liberation2")
set(CPACK_DEBIAN_VISTREL_PACKAGE_SUGGESTS "fonts-noto-cjk")
# The first line of each description is the package's summary. (A
# CPACK_PACKAGE_DESCRIPTION_SUMMARY would be put in front of both.)
set(CPACK_DEBIAN_VISTREL_DESCRIPTION
"find and set up IP network cameras on the local network
Vistrel is a tool for the people who install IP network cameras. It finds
every camera on the LAN that answers a UDP broadcast, shows and changes a
camera's network settings, opens its web page, exports the list and upgrades
firmware over the camera's web interface.
.
This package holds the window (vistrel) and the command-line tool
(vistrel-cli) for scripts: discovery, a watch of the LAN, settings changes
that are confirmed, and firmware upgrades of many cameras at once.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME vistrel-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION net)
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
"camera simulator for trying out and testing Vistrel
vistrel-camsim simulates IP network cameras: their discovery responder and,
per camera, a web server with the firmware upgrade programs, optionally with a
firmware-information server and switches for faulty behaviour. It runs only
inside a private network namespace, which vistrel-netns-run makes for it.")

include(CPack)
