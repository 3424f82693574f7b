# Installation layout and the Debian package.
#
#   bin/kiln
#   share/man/man1/kiln.1.gz
#   share/bash-completion/completions/kiln
#   share/zsh/vendor-completions/_kiln
#   share/kiln/kit/...            the bundled kit (Kilnfile, README.md, src/)
#   share/doc/kiln/copyright, changelog.gz
#
# `cmake --install BUILD [--prefix DIR]` installs it; `cpack -G DEB` in the
# build directory (or `cpack --config BUILD/CPackConfig.cmake -B OUT`) makes
# kiln_<version>_<arch>.deb with everything under /usr.

include(GNUInstallDirs)

# The man page carries the version in its footer and in --version's text.
# The packaging tests read the configured page from this same place.
set(KILN_MAN_PAGE ${PROJECT_BINARY_DIR}/man/kiln.1)
configure_file(${PROJECT_SOURCE_DIR}/man/kiln.1 ${KILN_MAN_PAGE} @ONLY)

set(KILN_PACKAGE_MAINTAINER "kiln maintainers <kiln@example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(KILN_CHANGELOG ${PROJECT_BINARY_DIR}/doc/changelog)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog ${KILN_CHANGELOG} @ONLY)

# Installed pages and changelogs are compressed, without a name or a time
# stamp in the gzip header, so that the same sources give the same package.
function(kiln_gzip source)
  execute_process(COMMAND gzip -9nc ${source} OUTPUT_FILE ${source}.gz COMMAND_ERROR_IS_FATAL ANY)
endfunction()
kiln_gzip(${KILN_MAN_PAGE})
kiln_gzip(${KILN_CHANGELOG})

install(TARGETS kiln RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KILN_MAN_PAGE}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${KILN_CHANGELOG}.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# bash-completion loads completions on demand from a file named after the command.
install(FILES ${PROJECT_SOURCE_DIR}/completions/kiln.bash
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME kiln)
# zsh finds completion functions by their file name, _COMMAND, on its fpath;
# Debian's zsh has this directory on it.
install(FILES ${PROJECT_SOURCE_DIR}/completions/_kiln DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

# The kit by its parts, so that products a build delivered into the kit's own
# directory (its default output directory) never ride along.
set(KILN_KIT_DIR ${PROJECT_SOURCE_DIR}/kit)
install(FILES ${KILN_KIT_DIR}/Kilnfile ${KILN_KIT_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/kiln/kit)
install(DIRECTORY ${KILN_KIT_DIR}/src DESTINATION ${CMAKE_INSTALL_DATADIR}/kiln/kit)

# --- Debian package -----------------------------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kiln)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "kiln")
set(CPACK_PACKAGE_CONTACT "${KILN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "build driver for a kit of small C programs")
# The long description of the control file: lines under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION
    "kiln builds the targets of a kit, one by one or all of them: it runs
make in a private work directory with a generated configuration fragment
(tool paths, source, build and product directories) and delivers each
product into an output directory, never replacing one.

The package carries the bundled kit, the sources and the makefile of 24
small programs (cat, head, sort, wc, ...), under /usr/share/kiln/kit.
Building them needs make and a C compiler.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # kiln_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KILN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The tools kiln looks up and runs: make (the build command uses -Oline, so
# GNU make 4.0 or later), cc, and strip and ar for the kit's makefile;
# install comes with coreutils, which every system has.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "make (>= 4.0), gcc | c-compiler, binutils")
# The libraries kiln itself links come from dpkg-shlibdeps when it can run
# (it needs dpkg-dev and file); otherwise they are named here: only the C
# library, since the C++ runtime and libgcc are linked in statically.
find_program(KILN_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(KILN_FILE_PROGRAM file)
mark_as_advanced(KILN_DPKG_SHLIBDEPS KILN_FILE_PROGRAM)
if(KILN_DPKG_SHLIBDEPS AND KILN_FILE_PROGRAM)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libc6")
endif()

include(CPack)
