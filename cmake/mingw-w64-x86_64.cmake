# Cross-builds for 64-bit Windows with Debian's MinGW-w64 compilers (the posix thread
# model, which std::thread and std::mutex need). Programs link the C and C++ runtimes
# and winpthread statically, so that an .exe runs on a Windows machine with nothing
# installed; ctest runs them under wine through scripts/wine-run.sh.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MSG_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${MSG_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MSG_MINGW_TRIPLE}-g++-posix)
set(CMAKE_ASM_COMPILER ${MSG_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_RC_COMPILER ${MSG_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${MSG_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${MSG_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from the MinGW sysroot and from the cross-built libraries
# (cmake/WindowsDeps.cmake adds them, and the header-only ones), programs from the
# build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${MSG_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh)
