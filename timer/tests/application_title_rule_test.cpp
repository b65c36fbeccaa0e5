#include "application_title_rule.hpp"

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
    };
    for (const auto& [path, stem] : cases) {
        EXPECT_EQ(applicationFileStem(path), stem) << "path: " << path;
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
