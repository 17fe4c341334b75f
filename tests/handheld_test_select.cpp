// The selection cases on the handheld build, which draws into its own back buffer.
#include "tests/test_select.cpp"
