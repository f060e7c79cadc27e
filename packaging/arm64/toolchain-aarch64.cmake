# CMake toolchain for building the Qt program or the X11 program for arm64 (aarch64: Raspberry Pi
# OS, Debian arm64) on an amd64 Debian machine, against Debian's arm64 packages installed beside the
# machine's own (multiarch; scripts/install-deps --arm64):
#   cmake -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=packaging/arm64/toolchain-aarch64.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(IGRA_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${IGRA_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${IGRA_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${IGRA_CROSS_TRIPLET})
set(PKG_CONFIG_EXECUTABLE /usr/bin/${IGRA_CROSS_TRIPLET}-pkg-config CACHE FILEPATH "pkg-config for arm64")

# Libraries and CMake packages are the arm64 ones under /usr/lib/aarch64-linux-gnu; headers
# are shared by both architectures; programs run during the build (moc, rcc, uic, gzip) are the
# build machine's own: Debian's arm64 Qt names the amd64 moc, rcc and uic in /usr/lib/qt6/libexec.
set(CMAKE_FIND_ROOT_PATH /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs the arm64 test programs through qemu's user mode.
find_program(IGRA_QEMU_AARCH64 qemu-aarch64-static qemu-aarch64)
if(IGRA_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${IGRA_QEMU_AARCH64})
endif()
