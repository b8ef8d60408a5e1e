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
