# CMake toolchain for building the Windows (x86-64) program on Debian with its mingw-w64 cross
# compiler, the posix-threads variant (std::thread and std::mutex need it):
#   cmake -B build-windows -DCMAKE_TOOLCHAIN_FILE=packaging/windows/toolchain-mingw64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(IGRA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${IGRA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${IGRA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${IGRA_MINGW_PREFIX}-windres)

# Libraries, headers and CMake packages come from the cross compiler's tree only; programs run
# during the build (code generators, windres) are the build machine's own.
set(CMAKE_FIND_ROOT_PATH /usr/${IGRA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
