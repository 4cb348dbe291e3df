# SPDX-License-Identifier: GPL-3.0-or-later
# Release builds (Release, RelWithDebInfo) get the hardening Debian builds its
# packages with: what `dpkg-buildflags` adds with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all over hardening=-all (fortified libc
# calls, stack protector, format checks, full RELRO with immediate binding),
# and position-independent programs. The optimisation and debug flags stay the
# build type's. Sanitizer and fuzz builds are left alone: their run-time
# libraries bring their own checks, and fortified calls hide faults from them.
include(CheckPIESupported)

function(vistrel_hardening_flags kind out)
  foreach(mode +all -all)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=${mode} dpkg-buildflags --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (Debian package dpkg-dev)")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(flags${mode} ${flags})
  endforeach()
  set(added ${flags+all})
  if(flags-all)
    list(REMOVE_ITEM added ${flags-all})
  endif()
  set(${out} ${added} PARENT_SCOPE)
endfunction()

if(VISTREL_SANITIZE STREQUAL "" AND NOT VISTREL_FUZZ)
  find_program(VISTREL_DPKG_BUILDFLAGS dpkg-buildflags REQUIRED)
  vistrel_hardening_flags(CPPFLAGS hardening_cppflags)
  vistrel_hardening_flags(CXXFLAGS hardening_cxxflags)
  vistrel_hardening_flags(LDFLAGS hardening_ldflags)
  set(release_config "$<CONFIG:Release,RelWithDebInfo>")
  foreach(flag IN LISTS hardening_cppflags hardening_cxxflags)
    add_compile_options("$<${release_config}:${flag}>")
  endforeach()
  foreach(flag IN LISTS hardening_ldflags)
    add_link_options("$<${release_config}:${flag}>")
  endforeach()
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
endif()
