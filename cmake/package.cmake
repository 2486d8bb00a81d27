# Debian package of what the install rules put in place: `cpack -G DEB` in a
# build directory. Name, version and summary come from project().

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VENDOR "solver maintainers")
set(CPACK_PACKAGE_CONTACT "maintainers <maintainers@users.noreply.c-seed-2ee2ff46.example>")
set(CPACK_PACKAGE_DESCRIPTION
    "Reads a grid of 0/1 cells from .20.in in the working directory and writes to\n"
    "the file .20.out the largest area of an all-ones rectangle that can be\n"
    "formed when the rows may be put in any order. Rows are streamed into a\n"
    "fixed table of counters, so memory does not grow with the row count.")
list(JOIN CPACK_PACKAGE_DESCRIPTION "" CPACK_PACKAGE_DESCRIPTION)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # solver_<version>_<arch>.deb
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# The architecture is the one the program is built for, which for a cross
# build is not the one dpkg on the build machine reports. Left unset, CPack
# asks dpkg --print-architecture.
set(_solver_deb_arch_x86_64 amd64)
set(_solver_deb_arch_aarch64 arm64)
if(DEFINED _solver_deb_arch_${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${_solver_deb_arch_${CMAKE_SYSTEM_PROCESSOR}})
elseif(CMAKE_CROSSCOMPILING)
  message(WARNING "no Debian architecture known for ${CMAKE_SYSTEM_PROCESSOR}: "
                  "set CPACK_DEBIAN_PACKAGE_ARCHITECTURE")
endif()

# Depends is worked out from the binary by dpkg-shlibdeps
# (dpkg-dev) for a native build; a cross build leaves it empty.
find_program(DPKG_SHLIBDEPS_EXECUTABLE dpkg-shlibdeps)
if(DPKG_SHLIBDEPS_EXECUTABLE AND NOT CMAKE_CROSSCOMPILING)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
