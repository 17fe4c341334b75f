# WebAssembly for the browser through Debian's emscripten: the desktop program as a page, and
# the replay tool under node. The SDL stack (SDL 2's browser back end under sdl12-compat) comes
# from scripts/cross/build-stack web, whose prefix is given as CORVANTH_STACK_PREFIX.
execute_process(COMMAND em-config EMSCRIPTEN_ROOT OUTPUT_VARIABLE CORVANTH_EMSCRIPTEN_ROOT
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
include(${CORVANTH_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake)

# Libraries, headers and packages only from the stack's prefix; programs from the build machine.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CORVANTH_STACK_PREFIX)
set(CMAKE_FIND_ROOT_PATH "${CORVANTH_STACK_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tools run under node.
set(CMAKE_CROSSCOMPILING_EMULATOR node)

# The build chooses by this the page's link and what runs under node.
set(CORVANTH_WEB ON)
