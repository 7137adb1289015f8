# Cross build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix).
# The programs link statically, the C and C++ runtimes included, so that each
# .exe runs on its own with no DLL beside it.
#
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# Test programs run under Wine when ctest starts them (the emulator below).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KAVINTA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KAVINTA_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KAVINTA_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${KAVINTA_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${KAVINTA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(KAVINTA_WINE NAMES wine wine64)
if(KAVINTA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${KAVINTA_WINE})
endif()
