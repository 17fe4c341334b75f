# Cross-building for ARM Linux, armel (EABI, soft float), with Debian's arm-linux-gnueabi
# compilers: the handheld program, its headless tests and the replay tool, as static programs.
# The SDL stack and GoogleTest come from the prefix that scripts/cross/build-stack arm builds,
# given as CORVANTH_STACK_PREFIX.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabi-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabi-g++)

# The compiler's default, ARMv5TE, is also what Debian's armel C library and libgcc are built
# for, so that is the oldest processor the program runs on; qemu's ARM926EJ-S is one. There is
# no binfmt_misc here, so tests and tools are started through the emulator explicitly.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -cpu arm926)

# char is unsigned on ARM and signed on x86-64; the game is built to behave as on x86-64.
set(CMAKE_C_FLAGS_INIT "-fsigned-char")
set(CMAKE_CXX_FLAGS_INIT "-fsigned-char")
# One static program: nothing has to be installed beside it on the device.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Libraries, headers and packages only from the stack's prefix; programs from the build machine.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CORVANTH_STACK_PREFIX)
set(CMAKE_FIND_ROOT_PATH "${CORVANTH_STACK_PREFIX}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The tests and tools choose by this what runs under the emulator.
set(CORVANTH_ARM ON)
