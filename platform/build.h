// Which of the two flavours this translation unit is built for. CMake defines CORVANTH_HANDHELD
// to 1 for the handheld program and to 0 for the desktop program; everything else is shared.
#pragma once

#ifndef CORVANTH_HANDHELD
#define CORVANTH_HANDHELD 0
#endif

constexpr bool handheld_build = CORVANTH_HANDHELD != 0;

#if defined(__GNUC__)
#define CORVANTH_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))
#else
#define CORVANTH_PRINTF(fmt_index, first_arg)
#endif
