// The board view cases on the handheld build, which computes the balance bar in single
// precision and draws into its own back buffer.
#include "tests/test_view.cpp"

namespace {

// One single-precision operation, computed in double and then rounded to float. Double carries
// more than twice float's 24 bits plus two, so rounding its correctly rounded sum, difference,
// product or quotient of two floats to float gives exactly the correctly rounded float result:
// an oracle for IEEE 754 single precision that goes through other instructions (on ARM, soft
// float's double routines instead of its single ones).
float single(double exact_enough) {
    return static_cast<float>(exact_enough);
}

// Every count a board can hold, so that a compiler or a floating-point library that rounds one
// operation differently (x87 excess precision, an ARM soft-float routine) shows as a wrong pixel.
TEST(HandheldBalance, IsSinglePrecisionForEveryCountTheBoardCanHold) {
    for (int dark = 0; dark <= board_cols * board_rows; ++dark) {
        for (int light = 0; dark + light <= board_cols * board_rows; ++light) {
            if (dark + light == 0) {
                continue;
            }
            float s = single(double(dark) / double(single(double(dark) + double(light))));
            float t = single(1.0 - double(s));
            int background_x = static_cast<int>(single(double(single(double(t) * 298.0)) + 12.0));
            int frame = static_cast<int>(single(double(t) * 7.0));
            int marker_x = static_cast<int>(single(double(single(double(s) * 298.0)) + 12.0)) - 11;

            balance_view view = compute_balance(dark, light);
            if (view.background_x != background_x || view.frame != frame ||
                view.marker_x != marker_x) {
                ADD_FAILURE() << dark << " : " << light << " gives (" << view.background_x << ", "
                              << view.frame << ", " << view.marker_x << "), not (" << background_x
                              << ", " << frame << ", " << marker_x << ")";
            }
            EXPECT_TRUE(view.background_x >= 12 && view.background_x <= 310)
                << dark << ":" << light;
            EXPECT_TRUE(view.frame >= 0 && view.frame <= 7) << dark << ":" << light;
            EXPECT_TRUE(view.marker_x >= 1 && view.marker_x <= 299) << dark << ":" << light;
        }
    }
}

} // namespace
