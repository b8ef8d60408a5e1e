/*
 * Checks how colorToRgb turns a TColor, with red in its low byte, into a value with red in the
 * high one. Negative colours are instead looked up as system colours by index.
 */
#include "platform/system_colors.h"
#include "tests/support/table_cases.h"

#include <gtest/gtest.h>

using namespace fractal;

struct RgbCase {
    const char* name;
    TColor color;
    std::uint32_t rgb;
};
class ColorToRgb : public testing::TestWithParam<RgbCase> {};

TEST_P(ColorToRgb, ResolvesLikeTheCanvas) {
    EXPECT_EQ(colorToRgb(GetParam().color), GetParam().rgb);
}

// 63350 is 0xf776: red 0x76, green 0xf7, blue 0, hence 0x76f700. For a negative colour the low
// byte is the index: -243 is 0xffffff0d, index 13. Index 30 is the last with an entry, and 31 and
// 120 give black.
INSTANTIATE_TEST_SUITE_P(Values, ColorToRgb,
                         testing::Values(RgbCase{"YellowForCount0", 65535, 0xffff00},
                                         RgbCase{"RedInLowByte", 63350, 0x76f700},
                                         RgbCase{"BlueInThirdByte", 0x00ff0000, 0x0000ff},
                                         RgbCase{"Black", 0, 0x000000},
                                         RgbCase{"SystemIndex120IsPastTheTable", -2184, 0x000000},
                                         RgbCase{"SystemIndex1", -65535, 0x000000},
                                         RgbCase{"SystemIndex0", -32768, 0xc8c8c8},
                                         RgbCase{"SystemIndex13", -243, 0x0078d7},
                                         RgbCase{"SystemIndex30IsTheLast", -226, 0xf0f0f0},
                                         RgbCase{"SystemIndex31IsBlack", -225, 0x000000}),
                         testsupport::caseName);
