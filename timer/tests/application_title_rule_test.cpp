// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/application_title_rule.hpp"

#include <gtest/gtest.h>
#include <string>

namespace tumblin {
namespace {

TEST(ApplicationFileStem, IsTheFileNameCutAtItsFirstDot) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"/opt/Apps/AbcDef.Old.EXE", "AbcDef"},
        {"/usr/bin/a.b.c.d", "a"},
        {"tumblin", "tumblin"},
        {"/home/first.last/bin/TUMBLIN", "TUMBLIN"},
        {"/usr/bin/...", ""},
        {"/usr/bin/.Tumblin", ""},
        {"/usr/bin/", ""},
        {"", ""},
        {"/opt/\xd0\x90\xd0\x91.\xd0\x92/X\xd0\xb0\xd0\xb1.exe", "X\xd0\xb0\xd0\xb1"},
    };
    for (const auto& [path, stem] : cases) {
        EXPECT_EQ(applicationFileStem(path), stem) << "path: " << path;
    }
}

// The same rule on UTF-16, where a character beyond ASCII may hold the bytes of "/" and "."
// (U+2F2E both, U+012F that of "/") but never their units.
TEST(ApplicationFileStem, OnUtf16TextLooksAtWholeUnits) {
    const std::pair<std::u16string_view, std::u16string_view> cases[] = {
        {u"/opt/Apps/AbcDef.Old.EXE", u"AbcDef"},
        {u"/opt/\u0410\u0411.\u0412/X\u0430\u0431\u0432\u0433\u0434.exe",
         u"X\u0430\u0431\u0432\u0433\u0434"},
        {u"/opt/\u00C4\u00D6\u00DC.exe", u"\u00C4\u00D6\u00DC"},
        {u"/opt/a\u2F2Eb\u012F/c\u2F2E\u012Fd.e", u"c\u2F2E\u012Fd"},
        {u"/opt/\U0001F600.\U0001F600", u"\U0001F600"},
        {u"/usr/bin/.hidden", u""},
        {u"", u""},
    };
    for (const auto& [path, stem] : cases) {
        EXPECT_EQ(applicationFileStem(path), stem);
    }
}

// ASCII lower-casing, as a locale's would be for these names.
std::u16string asciiLower(std::u16string_view text) {
    std::u16string lowered(text);
    for (char16_t& unit : lowered) {
        if (unit >= u'A' && unit <= u'Z') {
            unit = static_cast<char16_t>(unit - u'A' + u'a');
        }
    }
    return lowered;
}

TEST(ApplicationTitleOf, KeepsTheFirstCharacterAndLowersTheRest) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"TIMER", u"Timer"},
        {u"aBC", u"abc"},
        {u"", u""},
        {u"X", u"X"},
        // A first character of two units stays whole.
        {u"\U0001F600AB", u"\U0001F600ab"},
    };
    for (const auto& [name, title] : cases) {
        EXPECT_EQ(applicationTitleOf(name, asciiLower), title);
    }
}

TEST(ApplicationTitleOf, IsCutTo255UnitsWithoutSplittingACharacter) {
    EXPECT_EQ(applicationTitleOf(std::u16string(300, u'A'), asciiLower),
              u"A" + std::u16string(254, u'a'));
    // 1 + 253 units, then a character of two units that would end at unit 256.
    EXPECT_EQ(applicationTitleOf(std::u16string(254, u'A') + u"\U0001F600", asciiLower),
              u"A" + std::u16string(253, u'a'));
    // The cut comes after lower-casing, which may lengthen the text.
    const auto doubling = [](std::u16string_view text) {
        std::u16string twice;
        for (const char16_t unit : text) {
            twice += {unit, unit};
        }
        return twice;
    };
    const std::u16string title = applicationTitleOf(u"A" + std::u16string(200, u'b'), doubling);
    EXPECT_EQ(title, u"A" + std::u16string(254, u'b'));
}

} // namespace
} // namespace tumblin
