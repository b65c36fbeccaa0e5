// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/convert_error.hpp"
#include "timer/str_to_int.hpp"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

namespace tumblin {
namespace {

struct Accepted {
    std::string text;
    std::int32_t value;
};

// The row's text spelt with the letters and digits a test name allows.
std::string caseName(const std::string& text) {
    std::string name;
    for (const char signedChar : text) {
        const auto c = static_cast<unsigned char>(signedChar);
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            name += static_cast<char>(c);
        } else if (c == ' ') {
            name += "_blank_";
        } else if (c == '-') {
            name += "minus";
        } else if (c == '+') {
            name += "plus";
        } else if (c == '$') {
            name += "dollar";
        } else {
            name += "_" + std::to_string(c) + "_";
        }
    }
    return name.empty() ? "empty" : name;
}

class StrToIntAccepts : public ::testing::TestWithParam<Accepted> {};

TEST_P(StrToIntAccepts, GivesTheValue) {
    EXPECT_EQ(strToInt(GetParam().text), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, StrToIntAccepts,
    ::testing::Values(Accepted{"00", 0}, Accepted{"007", 7}, Accepted{" 7", 7}, Accepted{"+5", 5},
                      Accepted{"-0", 0}, Accepted{"$17", 23}, Accepted{"x10", 16},
                      Accepted{"0x3B", 59}, Accepted{"-$10", -16}, Accepted{"$FFFFFFFF", -1},
                      Accepted{"2147483647", 2147483647}, Accepted{"-2147483648", INT32_MIN}),
    [](const auto& rowInfo) { return caseName(rowInfo.param.text); });

INSTANTIATE_TEST_SUITE_P(Forms, StrToIntAccepts,
                         ::testing::Values(Accepted{"0", 0}, Accepted{"59", 59},
                                           Accepted{"     -12", -12}, Accepted{"   $1F", 31},
                                           Accepted{"X1F", 31}, Accepted{"0X1f", 31},
                                           Accepted{"$abcdef", 0xabcdef}, Accepted{"+$10", 16},
                                           Accepted{"-x10", -16}, Accepted{"-0x1", -1},
                                           Accepted{"0x0", 0}, Accepted{"$0", 0},
                                           Accepted{"-00", 0}),
                         [](const auto& rowInfo) { return caseName(rowInfo.param.text); });

// The 32-bit edges, and leading zeros that do not count against them.
INSTANTIATE_TEST_SUITE_P(
    RangeEdges, StrToIntAccepts,
    ::testing::Values(Accepted{"+2147483647", 2147483647}, Accepted{"-2147483647", -2147483647},
                      Accepted{"000000000000002147483647", 2147483647},
                      Accepted{"-000000000000002147483648", INT32_MIN},
                      Accepted{"$7FFFFFFF", 2147483647}, Accepted{"$80000000", INT32_MIN},
                      Accepted{"-$80000000", INT32_MIN}, Accepted{"-$7FFFFFFF", -2147483647},
                      Accepted{"-$FFFFFFFF", 1}, Accepted{"$0000000000FF", 255},
                      Accepted{"0x00000000FFFFFFFF", -1}),
    [](const auto& rowInfo) { return caseName(rowInfo.param.text); });

class StrToIntRejects : public ::testing::TestWithParam<std::string> {};

TEST_P(StrToIntRejects, WithTheWholeTextInTheMessage) {
    const std::string& text = GetParam();
    try {
        const std::int32_t value = strToInt(text);
        ADD_FAILURE() << "'" << text << "' gave " << value;
    } catch (const ConvertError& error) {
        EXPECT_EQ(error.message(), "'" + text + "' is not a valid integer value");
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, StrToIntRejects,
                         ::testing::Values("7 ", "2147483648", "", "-", "0x", "- 5", "1.5"),
                         [](const auto& rowInfo) { return caseName(rowInfo.param); });

INSTANTIATE_TEST_SUITE_P(
    EachKind, StrToIntRejects,
    ::testing::Values(
        // blanks only
        " ", "   ",
        // a sign alone
        "+", " -",
        // a second sign
        "--5", "+-5", "-+5", "++5",
        // a blank after the sign
        "+ 5", "- $5",
        // a prefix without digits
        "$", "x", "X", "0X", "-$", "+0x", " x",
        // other characters, also where a prefix or a sign would be
        "5a", "a5", "1e3", "1,000", "1 000", "$g", "$1G", "0x 1", "$-1", "$+1", "0x0x1", "$$1",
        "00x1", "0b1", "#10", "h10", "\xD0\xB0", "\xEF\xBC\x97",
        // only code 32 counts as a blank: no tab, line break or no-break space before or after
        "\t7", "\n7",
        "\xC2\xA0"
        "7",
        " 7 ", "7\t", "7\n", "7\xC2\xA0", "$1F ", "-5 "),
    [](const auto& rowInfo) { return caseName(rowInfo.param); });

// Decimal past the range by one and far past it, including values that a 32- or 64-bit
// accumulator would wrap back into range; hexadecimal past 32 significant bits.
INSTANTIATE_TEST_SUITE_P(OutOfRange, StrToIntRejects,
                         ::testing::Values("+2147483648", "-2147483649", "4294967295", "4294967296",
                                           "-4294967295", "4294967303", "18446744073709551616",
                                           "18446744073709551623", "99999999999999999999999999",
                                           "$100000000", "-$100000000", "0x1FFFFFFFF",
                                           "$10000000000000007",
                                           "$100000000000000000000000000000001"),
                         [](const auto& rowInfo) { return caseName(rowInfo.param); });

// The message names the text it refuses, whole.
void expectRefused(const std::string& text) {
    try {
        const std::int32_t value = strToInt(text);
        ADD_FAILURE() << "gave " << value;
    } catch (const ConvertError& error) {
        EXPECT_EQ(error.message(), "'" + text + "' is not a valid integer value");
    }
}

// Whatever a field may hold: every control character, alone, before and after a digit and
// between blanks and a number, is refused; none counts as a blank or a digit.
TEST(StrToIntOutsideTexts, RefusesEveryControlCharacter) {
    for (int code = 1; code < 0x20; ++code) {
        const std::string c(1, static_cast<char>(code));
        for (const std::string& text : {c, c + "7", "7" + c, "  " + c + "7", "$" + c + "1"}) {
            SCOPED_TRACE("code " + std::to_string(code) + ", text of " +
                         std::to_string(text.size()) + " bytes");
            expectRefused(text);
        }
    }
    const std::string del(1, '\x7f');
    for (const std::string& text : {del, "7" + del, del + "7"}) {
        SCOPED_TRACE("delete");
        expectRefused(text);
    }
}

// A zero byte is a character like any other, not the end of the text: what follows it counts,
// and the message holds the whole text, the zero byte and all after it included.
TEST(StrToIntOutsideTexts, RefusesTextsWithAZeroByte) {
    const std::string zero(1, '\0');
    for (const std::string& text :
         {zero, "7" + zero, zero + "7", "1" + zero + "2", "$1" + zero, zero + zero + "x"}) {
        SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes");
        expectRefused(text);
    }
}

// Very long texts, far beyond anything typed: leading zeros and blanks of any length, and long
// runs that are refused with the whole text in the message.
TEST(StrToIntOutsideTexts, TakesVeryLongTexts) {
    constexpr std::size_t kLong = 100'000;
    EXPECT_EQ(strToInt(std::string(kLong, '0') + "7"), 7);
    EXPECT_EQ(strToInt(std::string(kLong, ' ') + "-12"), -12);
    EXPECT_EQ(strToInt("$" + std::string(kLong, '0') + "1F"), 31);
    EXPECT_EQ(strToInt("-0x" + std::string(kLong, '0') + "80000000"), INT32_MIN);
    for (const std::string& text :
         {std::string(kLong, '9'), std::string(kLong, ' '), "7" + std::string(kLong, ' '),
          std::string(kLong, '0') + "2147483648", "$" + std::string(kLong, 'F'),
          std::string(kLong, '-') + "1", std::string(kLong, 'x')}) {
        SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes");
        expectRefused(text);
    }
}

} // namespace
} // namespace tumblin
