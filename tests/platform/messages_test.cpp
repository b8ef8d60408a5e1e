#include "platform/messages.h"

#include <gtest/gtest.h>

using fractal::errorBoxText;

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
