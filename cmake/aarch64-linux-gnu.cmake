# Cross build for 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu.
# Built programs, the tests included, run under qemu-aarch64, which takes the
# target's loader and libraries from /usr/aarch64-linux-gnu.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Target files are looked up first in the cross toolchain's own tree, then
# in this machine's multiarch layout: arm64 packages such as
# libgtest-dev:arm64 put their libraries and CMake package files in
# /usr/lib/aarch64-linux-gnu, which only a target search visits, and share
# /usr/include with the host. Programs are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)
