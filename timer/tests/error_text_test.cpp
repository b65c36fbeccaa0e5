// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/error_text.hpp"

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
        // A control character's code lies below ".": no period, whatever it is shown as.
        {"tab\t", "tab\xe2\x90\x89"},
        {"bell\x07", "bell\xe2\x90\x87"},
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

// Each control character a field can hold shows as its own picture, so that the text reads as
// typed: "'1<NUL>2'" must not read as "'12'" or "'102'", nor a tab as blanks.
TEST(ErrorText, ShowsEachControlCharacterAsItsPicture) {
    using namespace std::string_literals;
    struct Case {
        std::string message;
        std::string shown;
    };
    const Case cases[] = {
        {"'1\0002' is not a valid integer value"s, "'1\xe2\x90\x80"
                                                   "2' is not a valid integer value."},
        {"\0"s, "\xe2\x90\x80"},
        {"\0\0"s, "\xe2\x90\x80\xe2\x90\x80"},
        {"'\x01' is", "'\xe2\x90\x81' is."},
        {"'7\t'", "'7\xe2\x90\x89'"},
        {"'a\nb'", "'a\xe2\x90\x8a"
                   "b'"},
        {"'\r'", "'\xe2\x90\x8d'"},
        {"'\x1b[A'", "'\xe2\x90\x9b[A'"},
        {"'\x1f'", "'\xe2\x90\x9f'"},
        // DELETE's code lies above ".": it gains the period after its picture.
        {"'1\x7f'", "'1\xe2\x90\xa1'"},
        {"1\x7f", "1\xe2\x90\xa1."},
        // Blanks, the no-break space and characters beyond ASCII stay as they are.
        {"' \xc2\xa0"
         "7'",
         "' \xc2\xa0"
         "7'"},
        {"'\xef\xbc\x91'", "'\xef\xbc\x91'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(completedErrorText(c.message), c.shown) << "message: " << c.message;
    }
}

} // namespace
} // namespace tumblin
