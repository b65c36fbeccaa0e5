// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/shutdown_timer.hpp"
#include "timer/window_layout.hpp"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <string_view>

namespace tumblin {
namespace {

// right() and bottom() lie one past the last column and row, hence the strict comparisons:
// rectangles that merely touch do not overlap. The clock ends at 8 + 57 = 65 and the time group
// starts at 64, so those two share one row.
bool overlap(const LayoutRect& a, const LayoutRect& b) {
    return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

// Shared edges count as inside. The switch group needs this, as its right edge, 232 + 105 = 337,
// is exactly the client width.
bool inside(const LayoutRect& inner, const LayoutRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right() <= outer.right() &&
           inner.bottom() <= outer.bottom();
}

TEST(WindowLayout, WindowOpensAtItsPlaceWithItsClientSize) {
    EXPECT_EQ(kWindowPosition, (LayoutPoint{192, 107}));
    EXPECT_EQ(clientSize(), (LayoutSize{337, 121}));
    EXPECT_EQ(kWindowCaption, "Тумблин");
    EXPECT_EQ(kLayoutDpi, 96);
}

TEST(WindowLayout, ControlsStandWhereTheyAreMade) {
    struct Case {
        ControlId id;
        LayoutRect inWindow;
        std::string_view caption;
    };
    // Places count from the corner of the window's client area, also for a control within a group
    // box: the hours label at 88 stands 24 below the top of its group at 64.
    for (const Case& c : {
             Case{ControlId::TimeGroup, {0, 64, 225, 57}, "Выберите время выключения:"},
             Case{ControlId::HoursLabel, {16, 88, 31, 13}, "Часы:"},
             Case{ControlId::MinutesLabel, {120, 88, 42, 13}, "Минуты:"},
             Case{ControlId::HoursField, {64, 88, 41, 21}, "00"},
             Case{ControlId::MinutesField, {168, 88, 41, 21}, "00"},
             Case{ControlId::SwitchGroup, {232, 0, 105, 121}, "Включить"},
             Case{ControlId::PowerSwitch, {239, 21, 90, 92}, ""},
             Case{ControlId::ClockPanel, {0, 8, 225, 57}, ""},
         }) {
        // The lookup is checked before its facts are used, so a row returned for the wrong id
        // shows up as such and not only as a wrong place or caption.
        const ControlFacts& control = factsOf(c.id);
        EXPECT_EQ(control.id, c.id);
        EXPECT_EQ(placeInWindow(control), c.inWindow) << control.name;
        EXPECT_EQ(control.caption, c.caption) << control.name;
    }
    // The switch group opens with the caption of the disarmed switch.
    EXPECT_EQ(factsOf(ControlId::SwitchGroup).caption, kCaptionWhileDisarmed);
}

TEST(WindowLayout, EachControlOnceInsideItsParent) {
    std::set<ControlId> ids;
    // The set starts with the window's own name, so a control that reuses it fails just like two
    // controls sharing a name.
    std::set<std::string_view> names{kWindowName};
    for (const ControlFacts& control : kWindowLayout) {
        // insert() reports false in `second` when the value was already there, which turns a
        // duplicate into a failure.
        EXPECT_TRUE(ids.insert(control.id).second) << control.name;
        EXPECT_TRUE(names.insert(control.name).second) << control.name;
        const LayoutRect place = placeInWindow(control);
        EXPECT_TRUE(inside(place, {0, 0, clientSize().width, clientSize().height})) << control.name;
        // A control placed directly in the window has no group box to look up; the client area
        // check above is all that applies to it.
        if (control.parent != ControlId::Window) {
            EXPECT_EQ(factsOf(control.parent).kind, ControlKind::GroupBox) << control.name;
            EXPECT_TRUE(inside(place, placeInWindow(factsOf(control.parent)))) << control.name;
        }
    }
    EXPECT_EQ(ids.size(), 8U);
}

// Apart from a control inside its group box, only the clock panel's last row and the time
// group's first overlap, and the clock, made later, lies above.
TEST(WindowLayout, OnlyTheClockCoversAnotherControl) {
    for (std::size_t a = 0; a < kWindowLayout.size(); ++a) {
        // Starting at a + 1 visits each pair once, with `first` the earlier entry in the layout.
        for (std::size_t b = a + 1; b < kWindowLayout.size(); ++b) {
            const ControlFacts& first = kWindowLayout[a];
            const ControlFacts& second = kWindowLayout[b];
            // A child lies within its group box by design, so such pairs would always overlap and
            // are left out.
            if (first.id == second.parent || second.id == first.parent) {
                continue;
            }
            // This holds only with the time group ahead of the clock in the layout. Swapping the
            // two entries fails the test, because their overlap would then be unexpected.
            const bool clockOverTimeGroup =
                first.id == ControlId::TimeGroup && second.id == ControlId::ClockPanel;
            EXPECT_EQ(overlap(placeInWindow(first), placeInWindow(second)), clockOverTimeGroup)
                << first.name << " and " << second.name;
        }
    }
    const LayoutRect clock = placeInWindow(factsOf(ControlId::ClockPanel));
    // bottom() - 1 is the clock's last row, 64, so the overlap is pinned to exactly one row and
    // may not grow.
    EXPECT_EQ(clock.bottom() - 1, placeInWindow(factsOf(ControlId::TimeGroup)).top);
}

TEST(WindowLayout, Fonts) {
    struct Case {
        LayoutFont font;
        std::string_view family;
        int characterHeight;
        bool bold;
    };
    for (const Case& c : {
             Case{LayoutFont::Window, "MS Sans Serif", 11, false},
             Case{LayoutFont::SwitchGroup, "MS Sans Serif", 16, true},
             Case{LayoutFont::Clock, "Times New Roman", 29, true},
         }) {
        EXPECT_EQ(factsOf(c.font).family, c.family);
        EXPECT_EQ(factsOf(c.font).characterHeight, c.characterHeight) << c.family;
        EXPECT_EQ(factsOf(c.font).bold, c.bold) << c.family;
    }
    EXPECT_EQ(kWindowFontTextHeight, 13);
    // The switch and its group in the group's font, the clock in its own, the rest in the
    // window's.
    for (const ControlFacts& control : kWindowLayout) {
        // Controls not named here are expected in the window's font, so a new control with another
        // font needs its own branch.
        const LayoutFont expected =
            control.id == ControlId::ClockPanel ? LayoutFont::Clock
            : control.id == ControlId::SwitchGroup || control.id == ControlId::PowerSwitch
                ? LayoutFont::SwitchGroup
                : LayoutFont::Window;
        EXPECT_EQ(control.font, expected) << control.name;
    }
}

TEST(ShortcutCode, KeyInTheLowByteModifiersInTheTopBits) {
    struct Case {
        long long key;
        bool shift;
        bool ctrl;
        bool alt;
        unsigned code;
    };
    // Shift adds 0x2000, Ctrl 0x4000 and Alt 0x8000 to the key. 'Z' is 0x5A, so Ctrl and Alt give
    // 0xC000 + 0x5A = 0xC05A, and Shift on top gives 0xE05A.
    for (const Case& c : {
             Case{'Z', false, true, true, 0xC05A},
             Case{'Z', true, true, true, 0xE05A},
             Case{'Z', false, false, false, 0x005A},
             Case{'A', true, false, false, 0x2041},
             Case{' ', false, true, true, 0xC020},
             Case{0xFF, false, false, true, 0x80FF},
             // Beyond the low byte, or none: no code at all, whatever the modifiers.
             Case{0x100, false, true, true, 0},
             Case{0x0100005A, false, true, true, 0},
             Case{0, false, true, true, 0},
             Case{-1, false, true, true, 0},
         }) {
        // Keys that do not fit must give 0 and not be cut down: the low byte of 0x0100005A is 'Z',
        // so cutting it would produce 0xC05A, the toggle shortcut, for a different key.
        EXPECT_EQ(shortcutCode(c.key, c.shift, c.ctrl, c.alt), c.code) << std::hex << c.key;
    }
    // The literal pins the shortcut itself, which a comparison with shortcutCode() would not do if
    // both changed together.
    EXPECT_EQ(kToggleShortcut, 0xC05AU);
}

TEST(ShortcutText, ReadsAsTheUserTypesIt) {
    EXPECT_EQ(shortcutText(kToggleShortcut), "Ctrl+Alt+Z");
    EXPECT_EQ(shortcutText(shortcutCode('7', true, false, false)), "Shift+7");
    // The modifiers read in the fixed order Ctrl, Alt, Shift, which is not the order of their
    // bits.
    EXPECT_EQ(shortcutText(shortcutCode('Q', true, true, true)), "Ctrl+Alt+Shift+Q");
    // 0x70 is a key code here, although the same number is a lower-case "p" in ASCII; the text has
    // to show the number and not that letter.
    EXPECT_EQ(shortcutText(shortcutCode(0x70, false, true, false)), "Ctrl+0x70");
}

} // namespace
} // namespace tumblin
