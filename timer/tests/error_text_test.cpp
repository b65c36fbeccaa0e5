// SPDX-License-Identifier: GPL-3.0-or-later
#include "error_text.hpp"

#include <gtest/gtest.h>
#include <string>

namespace tumblin {
namespace {

TEST(ErrorText, GainsAPeriodWhenTheLastCharacterComesAfterThePeriod) {
    struct Case {
        std::string message; // UTF-8
        std::string shown;
    };
    const Case cases[] = {
        {"'24:0:0' is not a valid time", "'24:0:0' is not a valid time."},
        {"'' is not a valid integer value", "'' is not a valid integer value."},
        {"Error 42", "Error 42."},
        {"Failed:", "Failed:."},
        {"Why?", "Why?."},
        {"/usr/bin/", "/usr/bin/."},
        {"Done.", "Done."},
        {"(see above)", "(see above)"},
        {"Stop!", "Stop!"},
        {"one,", "one,"},
        {"half-", "half-"},
        {"**", "**"},
        {"trailing ", "trailing "},
        {"tab\t", "tab\t"},
        {"bell\x07", "bell\x07"},
        {"", ""},
        {"Ошибка", "Ошибка."},
        {"wait\xe2\x80\xa6", "wait\xe2\x80\xa6."},
        {"ok\xf0\x9f\x98\x80", "ok\xf0\x9f\x98\x80."},
        // A zero byte shows as the symbol for null; the period follows the message's own end.
        {std::string("'1\0"
                     "2' is not a valid integer value",
                     34),
         "'1\xe2\x90\x80"
         "2' is not a valid integer value."},
        {std::string("\0\0", 2), "\xe2\x90\x80\xe2\x90\x80"},
        {std::string("end\0", 4), "end\xe2\x90\x80"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(completedErrorText(c.message), c.shown) << "message: " << c.message;
    }
}

} // namespace
} // namespace tumblin
