# Cross builds for 64-bit ARM with Debian's g++-aarch64-linux-gnu; the programs run on this
# machine under qemu-aarch64 (qemu-user-static).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The cross compiler's own files, and Debian's multiarch libraries for arm64 (libpng-dev:arm64).
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
# pkg-config reads the arm64 libraries' files only (MPFR and GMP for deep mode).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The programs run on Debian's own arm64 libraries (libc6:arm64, libstdc++6:arm64), whose loader
# and C library agree; the cross compiler's older C library beside another's loader hangs on
# the first thread.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
