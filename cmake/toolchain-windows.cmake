# Windows x86-64 through Debian's mingw-w64, with POSIX threads (std::thread); the SDL stack comes
# from scripts/cross/build-stack windows, whose prefix is given as CORVANTH_STACK_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CORVANTH_CROSS_HOST x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${CORVANTH_CROSS_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CORVANTH_CROSS_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${CORVANTH_CROSS_HOST}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CORVANTH_CROSS_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One executable that needs no DLL beside it: the C and C++ run-times and winpthread are linked
# in, and SDL's entry glue (SDLmain) comes first, as the stack's sdl.pc lists it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
