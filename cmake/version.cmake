# SPDX-License-Identifier: GPL-3.0-or-later
# The one version of everything built here is project(VERSION) in the top
# CMakeLists.txt. Programs get it from the generated header vistrel_version.h
# (link vistrel_version); the packages and manual pages take PROJECT_VERSION.
configure_file(${CMAKE_CURRENT_LIST_DIR}/vistrel_version.h.in
               ${PROJECT_BINARY_DIR}/generated/vistrel_version.h @ONLY)
add_library(vistrel_version INTERFACE)
target_include_directories(vistrel_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
