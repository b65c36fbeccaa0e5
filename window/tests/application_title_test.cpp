// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/application_title.hpp"

#include <gtest/gtest.h>
#include <string>

namespace tumblin {
namespace {

struct TitleCase {
    std::string_view path;
    std::string expected; // UTF-8
    // Fixed, so that a row naming no locale lower-cases "I" to "i" whatever the machine's
    // settings.
    QLocale locale = QLocale(QLocale::English, QLocale::UnitedStates);
};

std::string title(const TitleCase& c) {
    return applicationTitleFromPath(c.path, c.locale).toStdString();
}

TEST(ApplicationTitle, FollowsTheExecutablesFileName) {
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // The title runs from the last slash to the first dot after it; its first character keeps its
    // case and the rest are lower-cased, so "AbcDef.Old.EXE" gives "Abcdef". Bytes that are not
    // UTF-8 become U+FFFD. The "\xff" literal ends before "BLIN" because B, a hex digit, would
    // extend the escape.
    const TitleCase cases[] = {
        {"/opt/Apps/AbcDef.Old.EXE", "Abcdef"},
        {"/d/X/TIMER", "Timer"},
        {"/opt/apps/abc.exe", "abc"},
        {"/usr/bin/a.b.c.d", "a"},
        {"/usr/bin/Tumblin", "Tumblin"},
        {"tumblin", "tumblin"},
        {"/home/first.last/bin/TUMBLIN", "Tumblin"},
        {"/usr/bin/...", ""},
        {"/usr/bin/.Tumblin", ""},
        {"/usr/bin/", ""},
        {"", ""},
        {"/usr/bin/aBC", "abc"},
        {"/usr/local/bin/ТУМБЛИН.bin", "Тумблин"},
        {"/usr/local/bin/ТУМБЛИН", "Тумблин", russian},
        {"/usr/local/bin/жУК", "жук"},
        {"/usr/bin/TIMER", "Tımer", turkish},
        {"/usr/bin/TIMER", "Timer"},
        {"/usr/bin/Tum\xff"
         "BLIN",
         "Tum\xef\xbf\xbd"
         "blin"},
        {"/usr/bin/\xc3", "\xef\xbf\xbd"},
    };
    for (const TitleCase& c : cases) {
        EXPECT_EQ(title(c), c.expected) << "path: " << c.path;
    }
}

TEST(ApplicationTitle, IsCutTo255CharactersWithoutSplittingOne) {
    const std::string longName = "/usr/bin/" + std::string(300, 'A') + ".exe";
    EXPECT_EQ(applicationTitleFromPath(longName).toStdString(), "A" + std::string(254, 'a'));

    // 1 + 253 units, then a character of two units that would end at unit 256.
    const std::string pairAtCut = "/usr/bin/" + std::string(254, 'A') + "\xf0\x9f\x98\x80";
    EXPECT_EQ(applicationTitleFromPath(pairAtCut).toStdString(), "A" + std::string(253, 'a'));

    // Lower-casing "İ" outside Turkish gives two units ("i" and a combining dot above).
    std::string lengthening = "/usr/bin/A";
    // 201 units before lower-casing, 401 after: only a cut made after lower-casing gives 255.
    for (int i = 0; i < 200; ++i) {
        lengthening += "\xc4\xb0";
    }
    const QString lowered =
        applicationTitleFromPath(lengthening, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(static_cast<std::size_t>(lowered.size()), kMaxApplicationTitleLength);
    EXPECT_TRUE(lowered.startsWith(QStringLiteral("Ai\u0307i\u0307")));
}

} // namespace
} // namespace tumblin
