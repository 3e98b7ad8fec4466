# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (posix thread model: std::thread
# and the C++ runtime's mutexes work, at the price of libwinpthread-1.dll beside the program).
#
# Libraries, headers and CMake packages are looked up only under the MinGW sysroot and the
# prefixes listed in LX_WIN_ROOTS (the cross-built Qt, SQLite and GoogleTest); programs are
# the host's.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LX_MINGW_TRIPLE}-windres)

# try_compile() projects read this file again: they must see the same roots.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LX_WIN_ROOTS)
set(CMAKE_FIND_ROOT_PATH /usr/${LX_MINGW_TRIPLE} ${LX_WIN_ROOTS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
