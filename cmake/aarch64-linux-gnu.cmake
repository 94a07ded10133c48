# Cross-building for 64-bit ARM Linux on an x86-64 Debian or Ubuntu machine:
# Debian's aarch64 cross compiler and the arm64 libraries installed beside
# the host's through multiarch. Programs built for the target (the tests, and
# the ones that list them) run under qemu-user.
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TOVRA_TRIPLE aarch64-linux-gnu)

set(CMAKE_C_COMPILER ${TOVRA_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TOVRA_TRIPLE}-g++)
set(CMAKE_ASM_COMPILER ${TOVRA_TRIPLE}-gcc)

# Multiarch keeps the target's libraries in /usr/lib/aarch64-linux-gnu and
# its headers under /usr/include beside the host's; pkg-config is asked for
# the target's.
set(CMAKE_LIBRARY_ARCHITECTURE ${TOVRA_TRIPLE})
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${TOVRA_TRIPLE}/pkgconfig:/usr/share/pkgconfig)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

find_program(TOVRA_QEMU NAMES qemu-aarch64 qemu-aarch64-static)
if(TOVRA_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TOVRA_QEMU})
endif()
