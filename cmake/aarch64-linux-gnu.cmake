# Cross build for 64-bit ARM Linux (arm64) with Debian's cross toolchain
# (crossbuild-essential-arm64) against the arm64 libraries installed beside
# the build machine's own (multiarch: /usr/lib/aarch64-linux-gnu).
# tools/cross-test.sh installs both and builds with this file.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")
# The programs the build runs (the tests' listing, the tests themselves) run
# under user-mode emulation; the arm64 loader and libraries are the multiarch
# ones in /usr/lib/aarch64-linux-gnu.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
# Headers and libraries from the multiarch folders only; programs (pkg-config,
# gzip) from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
