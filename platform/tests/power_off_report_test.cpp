// SPDX-License-Identifier: GPL-3.0-or-later
// What a report line makes of the text a peer sent: every character that could act on a
// terminal is shown as an escape, and a message of any size is cut to a line that fits one
// write.
#include "platform/linux/power_off_report.hpp"

#include <climits>
#include <gtest/gtest.h>
#include <string>

using namespace std::string_literals;

namespace {

struct Case {
    const char* name;
    std::string text;
    std::string shown;
};

class PeerText : public testing::TestWithParam<Case> {};

TEST_P(PeerText, IsShownSoThatItCannotActOnTheTerminal) {
    EXPECT_EQ(tumblin::printablePeerText(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PeerText,
    testing::Values(Case{"plain", "Permission denied", "Permission denied"}, Case{"empty", "", ""},
                    Case{"tab", "a\tb", "a\\x09b"},
                    Case{"line_breaks", "one\ntwo\r\nthree", "one\\x0atwo\\x0d\\x0athree"},
                    Case{"escape_sequence", "\x1b[2J\x1b]0;title\x07",
                         "\\x1b[2J\\x1b]0;title\\x07"},
                    Case{"nul",
                         "1\0"s
                         "2",
                         "1\\x002"},
                    Case{"delete", "a\x7f", "a\\x7f"},
                    // A backslash of the peer's own cannot pass for an escape.
                    Case{"backslash", "C:\\x41", "C:\\\\x41"},
                    // CSI as one character (U+009B) and NEL (U+0085): controls in UTF-8.
                    Case{"c1_controls",
                         "\xc2\x9b"
                         "31m\xc2\x85",
                         "\\xc2\\x9b31m\\xc2\\x85"},
                    Case{"letters_of_other_scripts", "Доступ запрещён ✓ 😀", "Доступ запрещён ✓ 😀"},
                    Case{"no_break_space_is_text",
                         "a\xc2\xa0"
                         "b",
                         "a\xc2\xa0"
                         "b"},
                    Case{"bytes_that_are_no_utf8", "\xff\xc0\xaf\xed\xa0\x80\xe2\x82",
                         "\\xff\\xc0\\xaf\\xed\\xa0\\x80\\xe2\\x82"}),
    [](const testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

TEST(PeerText, LongTextIsCutAtTheLimitAndSaysHowMuchWasLeftOut) {
    const std::string text(10 * 1024 * 1024, 'x');
    const std::string shown = tumblin::printablePeerText(text);
    const std::string kept(tumblin::kLongestPeerText, 'x');
    EXPECT_EQ(shown,
              kept + "[... " + std::to_string(text.size() - kept.size()) + " more bytes left out]");
}

TEST(PeerText, CutNeverSplitsACharacterOrAnEscape) {
    // Two-byte letters and four-byte escapes, each across the limit at some offset.
    for (std::size_t limit = 8; limit < 16; ++limit) {
        const std::string letters = tumblin::printablePeerText("ЖЖЖЖЖЖЖЖЖЖ", limit);
        EXPECT_EQ(letters.substr(0, letters.find('[')),
                  std::string("ЖЖЖЖЖЖЖЖ").substr(0, limit / 2 * 2))
            << limit;
        const std::string escapes = tumblin::printablePeerText("\x1b\x1b\x1b\x1b\x1b", limit);
        EXPECT_EQ(escapes.find('['), limit / 4 * 4) << limit;
    }
}

TEST(ReportLine, HugeMessageMakesOneLineThatFitsOneWriteToAPipe) {
    const tumblin::PowerOffOutcome outcome{
        false,
        false,
        "org.freedesktop.login1",
        {"org.freedesktop.DBus.Error.AccessDenied", std::string(10 * 1024 * 1024, '\n')}};
    const std::string line = tumblin::failureLine(outcome, "; asking the login manager instead");
    EXPECT_LT(line.size() + 1, static_cast<std::size_t>(PIPE_BUF));
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.rfind("tumblin: power-off request to org.freedesktop.login1 failed: "
                         "org.freedesktop.DBus.Error.AccessDenied: \\x0a",
                         0),
              0u);
}

} // namespace
