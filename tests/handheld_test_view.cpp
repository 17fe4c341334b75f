// The board view cases on the handheld build, which computes the balance bar in single
// precision and draws into its own back buffer.
#include "tests/test_view.cpp"
