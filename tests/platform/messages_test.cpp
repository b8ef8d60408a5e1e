/*
 * Pins the wording of three texts shown to the user: an error with its full stop, the time left
 * and the magnification. Each test walks a table whose rows sit on either side of a rule's limits.
 */
#include "platform/messages.h"

#include <gtest/gtest.h>

#include <cmath>

using fractal::errorBoxText;

// The last byte decides: a slash (0x2f) is just above the full stop (0x2e) and gets one, while a
// comma (0x2c) and a space (0x20) are below and do not. Bytes count as unsigned, so 0xa9 is above.
// An empty message stays empty.
TEST(ErrorBoxText, AddsAFullStopOnlyAfterBytesAboveIt) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Floating point overflow", "Floating point overflow."},
        {"'x' is not a valid floating point value", "'x' is not a valid floating point value."},
        {"", ""},
        {"Ends with a stop.", "Ends with a stop."},
        {"Ends with a comma,", "Ends with a comma,"},
        {"Ends with a slash/", "Ends with a slash/."},
        {"Ends with a digit 7", "Ends with a digit 7."},
        {"Ends with a space ", "Ends with a space "},
        {"Ends with non-ASCII \xc3\xa9", "Ends with non-ASCII \xc3\xa9."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorBoxText(c.message), c.shown) << c.message;
}

// Seconds are used below 90, minutes below 5400 and hours from there on. At each switch the value
// is 1.5 units and rounds up to 2, and 0.2 seconds still shows as 1.
TEST(TimeLeft, RoundsToTheUnitThatReadsBest) {
    const struct {
        double seconds;
        const char* shown;
    } cases[] = {
        {0.2, "about 1 s left"},  {12.4, "about 12 s left"},  {89.4, "about 89 s left"},
        {90, "about 2 min left"}, {600, "about 10 min left"}, {5399, "about 90 min left"},
        {5400, "about 2 h left"}, {36000, "about 10 h left"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fractal::messages::timeLeft(c.seconds), c.shown) << c.seconds;
}

TEST(Magnification, PlainUpToThousandsThenAPowerOfTen) {
    const struct {
        double log10Ratio;
        const char* shown;
    } cases[] = {
        {0, "\u00d71"},
        {std::log10(2.0), "\u00d72"},
        {std::log10(25.0), "\u00d725"},
        {std::log10(1.5), "\u00d71.5"},
        {std::log10(0.25), "\u00d70.25"},
        {std::log10(2500.0), "\u00d72500"},
        {4, "\u00d71.0e4"},
        {57 + std::log10(3.2), "\u00d73.2e57"},
        {57 + std::log10(9.96), "\u00d71.0e58"},
        {-5, "\u00d71.0e-5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fractal::messages::magnification(c.log10Ratio), c.shown) << c.log10Ratio;
}
