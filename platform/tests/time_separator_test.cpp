// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/time_format_separator.hpp"
#include "platform/tests/private_locales.hpp"
#include "platform/tests/scoped_environment.hpp"
#include "platform/time_separator.hpp"

#include <clocale>
#include <fstream>
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>
#include <ostream>
#include <string>

namespace {

using tumblin::testing::PrivateLocales;
using tumblin::testing::ScopedEnvironment;

struct FormatCase {
    const char* format;
    const char* separator;
    const char* twelveHourFormat = "";
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << '"' << c.format << "\" (%r: \"" << c.twelveHourFormat << "\") -> \"" << c.separator
         << '"';
}

class TimeSeparatorOfFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(TimeSeparatorOfFormat, IsOnePunctuationCharacterBetweenHoursAndMinutes) {
    EXPECT_EQ(tumblin::timeSeparatorOfFormat(GetParam().format, GetParam().twelveHourFormat),
              GetParam().separator);
}

INSTANTIATE_TEST_SUITE_P(
    GlibcLocales, TimeSeparatorOfFormat,
    testing::Values(
        // The time formats (t_fmt) of the C library's locales, as named.
        FormatCase{"%H:%M:%S", ":"},           // C, cs_CZ
        FormatCase{"%T", ":"},                 // ru_RU, de_DE
        FormatCase{"%H.%M.%S", "."},           // fi_FI, sv_FI
        FormatCase{"%p%I.%M.%S %Z", "."},      // te_IN: a conversion before the hour
        FormatCase{"%I.%M.%S %p", "."},        // as_IN
        FormatCase{"kl. %H.%M %z", "."},       // nb_NO: a full stop before the hour
        FormatCase{"%Z %I:%M:%S %p", ":"},     // ar_EG, ckb_IQ
        FormatCase{"%p %I:%M:%S %Z", ":"},     // ta_IN
        FormatCase{"%H时%M分%S秒", ":"},       // zh_CN: a word, not punctuation
        FormatCase{"%p %I時%M分%S秒 %Z", ":"}, // zh_HK
        FormatCase{"%H시 %M분 %S초", ":"},     // ko_KR: a word and a space
        FormatCase{"%OH:%OM:%OS", ":"},        // fa_IR
        FormatCase{"%OI:%OM:%OS %p", ":"},     // my_MM
        FormatCase{"%l:%M:%S %p", ":"},        // aa_DJ
        FormatCase{"%k:%M:%S", ":"},           // bg_BG
        FormatCase{"%r", ":", "%I:%M:%S %p"},  // en_US, with its twelve-hour format
        FormatCase{"%r", ":", ""},             // hy_AM: none, the C library's default
        FormatCase{"%R", ":"}));               // ff_SN

INSTANTIATE_TEST_SUITE_P(
    Rules, TimeSeparatorOfFormat,
    testing::Values(
        // %r stands for the locale's own twelve-hour format.
        FormatCase{"%r", ".", "%I.%M.%S %p"}, FormatCase{"%r", ":", "%r"},
        // Flags, widths and modifiers on the hour and minute.
        FormatCase{"%-H.%M", "."}, FormatCase{"%_H.%M", "."}, FormatCase{"%02H.%M", "."},
        FormatCase{"%OH.%OM", "."}, FormatCase{"%Ek.%-M", "."}, FormatCase{"%l.%M %p", "."},
        // "%%" is a literal percent sign, which is punctuation.
        FormatCase{"%H%%%M", "%"},
        // One character of several bytes comes whole; a letter, symbol or space is none.
        FormatCase{"%H\u00b7%M", "\u00b7"}, FormatCase{"%H\uff1a%M", "\uff1a"},
        FormatCase{"%Hh%M", ":"}, FormatCase{"%H+%M", ":"}, FormatCase{"%H %M", ":"},
        FormatCase{"%H\u00e9%M", ":"}, FormatCase{"%H. %M", ":"}, FormatCase{"%H::%M", ":"},
        // Bytes that are no UTF-8 (the EUC-KR "시", a Latin-1 middle dot) are never shown.
        FormatCase{"%H\xbd\xc3%M", ":"}, FormatCase{"%H\xb7%M", ":"},
        FormatCase{"%H\xc0\xae%M", ":"},
        // The hour must be followed by the minute, with nothing but the separator between.
        FormatCase{"%H.%S", ":"}, FormatCase{"%M.%H", ":"}, FormatCase{"%H.%p%M", ":"},
        FormatCase{"%H%M", ":"}, FormatCase{"%H", ":"}, FormatCase{"%H.", ":"}, FormatCase{"", ":"},
        FormatCase{"no conversions", ":"}, FormatCase{"%", ":"}, FormatCase{"%-", ":"},
        FormatCase{"%H.%", ":"}));

struct LocaleCase {
    const char* lcAll;
    const char* lcTime;
    const char* lang;
};

void PrintTo(const LocaleCase& c, std::ostream* out) {
    const auto shown = [](const char* value) { return value ? value : "(unset)"; };
    *out << "LC_ALL=" << shown(c.lcAll) << " LC_TIME=" << shown(c.lcTime)
         << " LANG=" << shown(c.lang);
}

class TimeSeparatorInCLocales : public testing::TestWithParam<LocaleCase> {};

TEST_P(TimeSeparatorInCLocales, IsColon) {
    ScopedEnvironment environment;
    environment.set("LC_ALL", GetParam().lcAll);
    environment.set("LC_TIME", GetParam().lcTime);
    environment.set("LANG", GetParam().lang);
    EXPECT_EQ(tumblin::timeSeparator(), ":");
}

INSTANTIATE_TEST_SUITE_P(Settings, TimeSeparatorInCLocales,
                         testing::Values(LocaleCase{"C", nullptr, nullptr},
                                         LocaleCase{"POSIX", nullptr, nullptr},
                                         LocaleCase{nullptr, "C", nullptr},
                                         LocaleCase{nullptr, nullptr, "C"},
                                         LocaleCase{nullptr, nullptr, nullptr},
                                         // A locale the machine does not have: the default.
                                         LocaleCase{"xx_NOWHERE.UTF-8", nullptr, nullptr},
                                         LocaleCase{nullptr, "xx_NOWHERE.UTF-8", nullptr}));

// A locale source of our own: a middle dot between the elements of the time, in a character
// set where it is one byte that is no UTF-8.
void writeDottedLocaleSource(const std::filesystem::path& path) {
    std::ofstream(path) << R"(comment_char %
escape_char /
LC_CTYPE
copy "en_US"
END LC_CTYPE
LC_TIME
abday "Sun";"Mon";"Tue";"Wed";"Thu";"Fri";"Sat"
day "Sunday";"Monday";"Tuesday";"Wednesday";"Thursday";"Friday";"Saturday"
abmon "Jan";"Feb";"Mar";"Apr";"May";"Jun";"Jul";"Aug";"Sep";"Oct";"Nov";"Dec"
mon "January";"February";"March";"April";"May";"June";"July";"August";"September";/
    "October";"November";"December"
am_pm "AM";"PM"
d_t_fmt "%a %d %b %Y %T"
d_fmt "%d//%m//%Y"
t_fmt "%H<U00B7>%M<U00B7>%S"
t_fmt_ampm ""
END LC_TIME
)";
}

struct InstalledLocaleCase {
    const char* name;
    const char* source; // a source of the C library's, or nullptr for our own dotted one
    const char* charmap;
    const char* format; // the time format as the compiled locale holds it, in its charmap
    const char* separator;
};

void PrintTo(const InstalledLocaleCase& c, std::ostream* out) {
    *out << c.name << " -> \"" << c.separator << '"';
}

class TimeSeparatorOfLocale : public testing::TestWithParam<InstalledLocaleCase> {};

TEST_P(TimeSeparatorOfLocale, IsOneUtf8Character) {
    const InstalledLocaleCase& c = GetParam();
    const PrivateLocales locales;
    std::string source = c.source ? c.source : "";
    if (!c.source) {
        source = (locales.directory() / "dotted").string();
        writeDottedLocaleSource(source);
    }
    ASSERT_TRUE(locales.add(c.name, source, c.charmap));
    // The locale read is the one just compiled, with the time format the table names.
    locale_t compiled = newlocale(LC_TIME_MASK, c.name, static_cast<locale_t>(nullptr));
    ASSERT_NE(compiled, static_cast<locale_t>(nullptr)) << c.name;
    EXPECT_STREQ(nl_langinfo_l(T_FMT, compiled), c.format);
    freelocale(compiled);

    ScopedEnvironment environment;
    environment.set("LC_ALL", nullptr);
    // The character type stays C: the time format's own character set must decide.
    environment.set("LANG", "C");
    environment.set("LC_TIME", c.name);
    EXPECT_EQ(tumblin::timeSeparator(), c.separator);
}

INSTANTIATE_TEST_SUITE_P(
    Compiled, TimeSeparatorOfLocale,
    testing::Values(InstalledLocaleCase{"ru_RU.UTF-8", "ru_RU", "UTF-8", "%T", ":"},
                    InstalledLocaleCase{"fi_FI.UTF-8", "fi_FI", "UTF-8", "%H.%M.%S", "."},
                    InstalledLocaleCase{"te_IN.UTF-8", "te_IN", "UTF-8", "%p%I.%M.%S %Z", "."},
                    InstalledLocaleCase{"ar_EG.UTF-8", "ar_EG", "UTF-8", "%Z %I:%M:%S %p", ":"},
                    InstalledLocaleCase{"zh_CN.UTF-8", "zh_CN", "UTF-8", "%H时%M分%S秒", ":"},
                    InstalledLocaleCase{"ko_KR.UTF-8", "ko_KR", "UTF-8", "%H시 %M분 %S초", ":"},
                    InstalledLocaleCase{"ko_KR.EUC-KR", "ko_KR", "EUC-KR",
                                        "%H\xbd\xc3 %M\xba\xd0 %S\xc3\xca", ":"},
                    InstalledLocaleCase{"en_US.ISO-8859-1", "en_US", "ISO-8859-1", "%r", ":"},
                    // One character, one byte in the locale's character set, two in UTF-8.
                    InstalledLocaleCase{"xx_DOTTED.ISO-8859-1", nullptr, "ISO-8859-1",
                                        "%H\xb7%M\xb7%S", "\u00b7"},
                    InstalledLocaleCase{"xx_DOTTED.UTF-8", nullptr, "UTF-8", "%H\u00b7%M\u00b7%S",
                                        "\u00b7"}));

TEST(TimeSeparator, FollowsTheTimeLocaleAtEveryCall) {
    const PrivateLocales locales;
    ASSERT_TRUE(locales.add("fi_FI.UTF-8", "fi_FI", "UTF-8"));
    ScopedEnvironment environment;
    environment.set("LC_ALL", nullptr);
    environment.set("LANG", "C");
    environment.set("LC_TIME", "fi_FI.UTF-8");
    EXPECT_EQ(tumblin::timeSeparator(), ".");
    environment.set("LC_TIME", "C");
    EXPECT_EQ(tumblin::timeSeparator(), ":");
    // LC_ALL outranks LC_TIME, as everywhere in the C library.
    environment.set("LC_ALL", "fi_FI.UTF-8");
    EXPECT_EQ(tumblin::timeSeparator(), ".");
    // LANG serves where neither is set.
    environment.set("LC_ALL", nullptr);
    environment.set("LC_TIME", nullptr);
    environment.set("LANG", "fi_FI.UTF-8");
    EXPECT_EQ(tumblin::timeSeparator(), ".");
}

} // namespace
