/*
 * Checks how the separator between hours and minutes is found, in two stages. One table feeds time
 * formats straight to timeSeparatorOfFormat; the remaining tests set locale variables and call
 * timeSeparator. The last test looks for an installed locale with another separator and takes its
 * expected value from timeSeparatorOfFormat, so it relies on what the format table establishes.
 */
#include "scoped_environment.hpp"
#include "time_separator.hpp"

#include <array>
#include <clocale>
#include <cstdio>
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>
#include <optional>
#include <ostream>
#include <string>

namespace {

using tumblin::testing::ScopedEnvironment;

struct FormatCase {
    const char* format;
    const char* separator;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter of a
// failing case.
void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << '"' << c.format << "\" -> \"" << c.separator << '"';
}

class TimeSeparatorOfFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(TimeSeparatorOfFormat, IsTheTextBetweenHoursAndMinutes) {
    EXPECT_EQ(tumblin::timeSeparatorOfFormat(GetParam().format), GetParam().separator);
}

// Composite conversions such as %T hold no literal separator, yet give ":". Text before the hour
// does not count: "at %H.%M" gives ".". In "%Hh%M" the conversion ends at H, so the "h" is the
// separator.
INSTANTIATE_TEST_SUITE_P(
    Formats, TimeSeparatorOfFormat,
    testing::Values(FormatCase{"%H:%M:%S", ":"}, FormatCase{"%T", ":"}, FormatCase{"%R", ":"},
                    FormatCase{"%H.%M.%S", "."}, FormatCase{"%r", ":"},
                    FormatCase{"%I:%M:%S %p", ":"}, FormatCase{"%Hh%M", "h"},
                    FormatCase{"%k:%M", ":"}, FormatCase{"%l.%M %p", "."},
                    FormatCase{"%OH:%OM", ":"}, FormatCase{"%EH.%EM", "."},
                    FormatCase{"%-H:%M", ":"}, FormatCase{"%_H.%M", "."},
                    FormatCase{"%02H:%M", ":"}, FormatCase{"at %H.%M", "."},
                    // Nothing to find: the default.
                    FormatCase{"", ":"}, FormatCase{"no conversions", ":"}, FormatCase{"%H", ":"},
                    FormatCase{"%H%M", ":"}, FormatCase{"%", ":"}, FormatCase{"%-", ":"},
                    // Separators of several bytes come whole.
                    FormatCase{"%H時%M分%S秒", "時"}, FormatCase{"%H\u00b7%M", "\u00b7"}));

// A null member stands for a variable that is not set.
struct LocaleCase {
    const char* lcAll;
    const char* lcTime;
    const char* lang;
};

// Null is replaced before streaming, since a null char pointer must not be passed to operator<<.
void PrintTo(const LocaleCase& c, std::ostream* out) {
    const auto shown = [](const char* value) { return value ? value : "(unset)"; };
    *out << "LC_ALL=" << shown(c.lcAll) << " LC_TIME=" << shown(c.lcTime)
         << " LANG=" << shown(c.lang);
}

class TimeSeparatorInCLocales : public testing::TestWithParam<LocaleCase> {};

// All three variables are set in each case, so the settings of the machine running the test cannot
// decide the result.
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

// An installed locale whose time format separates hours and minutes by something else than
// ":", with that separator; nullopt when the machine has none.
std::optional<std::pair<std::string, std::string>> localeWithOtherSeparator() {
    // Error output is dropped; if the command yields no lines, the loop finds nothing and the
    // result is nullopt.
    FILE* list = popen("locale -a 2>/dev/null", "r");
    if (list == nullptr) {
        return std::nullopt;
    }
    std::optional<std::pair<std::string, std::string>> found;
    std::array<char, 256> line{};
    while (!found && std::fgets(line.data(), static_cast<int>(line.size()), list) != nullptr) {
        std::string name(line.data());
        // The line end that fgets keeps would otherwise become part of the locale name.
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) {
            name.pop_back();
        }
        // Builds a separate locale object for the time category, leaving the process's own locale
        // untouched. A name that cannot be loaded is passed over.
        locale_t locale = newlocale(LC_TIME_MASK, name.c_str(), static_cast<locale_t>(nullptr));
        if (locale == static_cast<locale_t>(nullptr)) {
            continue;
        }
        // The format text belongs to the locale, so it is evaluated before freelocale. For
        // example, "%H.%M.%S" gives "." and ends the search, while "%H:%M:%S" gives ":" and the
        // next name is tried.
        std::string separator = tumblin::timeSeparatorOfFormat(nl_langinfo_l(T_FMT, locale));
        freelocale(locale);
        if (separator != ":") {
            found.emplace(name, separator);
        }
    }
    pclose(list);
    return found;
}

// The order of the steps matters. LC_ALL is unset first, as it would hide LC_TIME; changing
// LC_TIME to "C" then shows that the first answer was not kept. At the end LC_TIME is still "C",
// so the other separator can come only from LC_ALL.
TEST(TimeSeparator, FollowsTheTimeLocaleAtEveryCall) {
    const auto other = localeWithOtherSeparator();
    if (!other) {
        GTEST_SKIP() << "no installed locale separates hours and minutes other than by \":\"";
    }
    const auto& [name, separator] = *other;
    ScopedEnvironment environment;
    environment.set("LC_ALL", nullptr);
    environment.set("LANG", "C");
    environment.set("LC_TIME", name.c_str());
    EXPECT_EQ(tumblin::timeSeparator(), separator) << name;
    environment.set("LC_TIME", "C");
    EXPECT_EQ(tumblin::timeSeparator(), ":");
    // LC_ALL outranks LC_TIME, as everywhere in the C library.
    environment.set("LC_ALL", name.c_str());
    EXPECT_EQ(tumblin::timeSeparator(), separator) << name;
}

} // namespace
