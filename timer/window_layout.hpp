// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace tumblin {

// The main window as both front ends lay it out: its place, caption and fonts, and one row per
// control. The Windows front end creates its controls from this table; the Qt front end's
// Designer file holds the same and its test compares the two. Places and sizes are the layout's
// pixels at kLayoutDpi; a front end scales them to the screen.

// The resolution that the layout's pixels and font heights are given at.
inline constexpr int kLayoutDpi = 96;

struct LayoutPoint {
    int x = 0;
    int y = 0;

    friend constexpr bool operator==(const LayoutPoint&, const LayoutPoint&) = default;
};

struct LayoutSize {
    int width = 0;
    int height = 0;

    friend constexpr bool operator==(const LayoutSize&, const LayoutSize&) = default;
};

struct LayoutRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    [[nodiscard]] constexpr int right() const { return left + width; }
    [[nodiscard]] constexpr int bottom() const { return top + height; }
    friend constexpr bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

// The captions of the switch's group box: they name what flipping the switch does next.
inline constexpr std::string_view kCaptionWhileDisarmed = "Включить";
inline constexpr std::string_view kCaptionWhileArmed = "Выключить";

// A font of the layout: its face and the height of its characters (the cell less the internal
// leading) in the layout's pixels.
struct LayoutFontFacts {
    std::string_view family;
    int characterHeight = 0;
    bool bold = false;
};

enum class LayoutFont { Window, SwitchGroup, Clock };

inline constexpr LayoutFontFacts kWindowFont{"MS Sans Serif", 11, false};
inline constexpr LayoutFontFacts kSwitchGroupFont{"MS Sans Serif", 16, true};
inline constexpr LayoutFontFacts kClockFont{"Times New Roman", 29, true};
// The height of the window font's text, measured on "0", for which the layout is made. Where the
// window font is another height on a screen, every place and size scales by it over this.
inline constexpr int kWindowFontTextHeight = 13;

[[nodiscard]] constexpr const LayoutFontFacts& factsOf(LayoutFont font) {
    switch (font) {
    case LayoutFont::SwitchGroup:
        return kSwitchGroupFont;
    case LayoutFont::Clock:
        return kClockFont;
    case LayoutFont::Window:
        break;
    }
    return kWindowFont;
}

// The window itself, for the rows that name it as their parent.
enum class ControlId {
    Window,
    TimeGroup,
    HoursLabel,
    MinutesLabel,
    HoursField,
    MinutesField,
    SwitchGroup,
    PowerSwitch,
    ClockPanel,
};

enum class ControlKind { GroupBox, Label, Field, PowerSwitch, ClockPanel };

struct ControlFacts {
    ControlId id;
    ControlKind kind;
    // The object name in the Designer file.
    std::string_view name;
    ControlId parent;
    // Counted from the parent's top-left corner: the client area for the window's children, the
    // box's outer corner (caption row included) for a group box's.
    LayoutRect place;
    // UTF-8; empty where the control shows no text of its own. A label sizes itself to its text.
    std::string_view caption;
    LayoutFont font;
};

// The window's outer top-left corner on the screen.
inline constexpr LayoutPoint kWindowPosition{192, 107};
inline constexpr std::string_view kWindowCaption = "Тумблин";
inline constexpr std::string_view kWindowName = "mainWindow";

// In the order of creation, which is also the stacking order: a later control lies above an
// earlier one where they overlap (the clock panel covers the time group's top row).
// clang-format off
inline constexpr std::array kWindowLayout{
    ControlFacts{ControlId::TimeGroup,    ControlKind::GroupBox,    "timeGroup",    ControlId::Window,      {0, 64, 225, 57},   "Выберите время выключения:", LayoutFont::Window},
    ControlFacts{ControlId::HoursLabel,   ControlKind::Label,       "hoursLabel",   ControlId::TimeGroup,   {16, 24, 31, 13},   "Часы:",                      LayoutFont::Window},
    ControlFacts{ControlId::MinutesLabel, ControlKind::Label,       "minutesLabel", ControlId::TimeGroup,   {120, 24, 42, 13},  "Минуты:",                    LayoutFont::Window},
    ControlFacts{ControlId::HoursField,   ControlKind::Field,       "hoursField",   ControlId::TimeGroup,   {64, 24, 41, 21},   "00",                         LayoutFont::Window},
    ControlFacts{ControlId::MinutesField, ControlKind::Field,       "minutesField", ControlId::TimeGroup,   {168, 24, 41, 21},  "00",                         LayoutFont::Window},
    ControlFacts{ControlId::SwitchGroup,  ControlKind::GroupBox,    "switchGroup",  ControlId::Window,      {232, 0, 105, 121}, kCaptionWhileDisarmed,        LayoutFont::SwitchGroup},
    ControlFacts{ControlId::PowerSwitch,  ControlKind::PowerSwitch, "powerSwitch",  ControlId::SwitchGroup, {7, 21, 90, 92},    "",                           LayoutFont::SwitchGroup},
    ControlFacts{ControlId::ClockPanel,   ControlKind::ClockPanel,  "clockPanel",   ControlId::Window,      {0, 8, 225, 57},    "",                           LayoutFont::Clock},
};
// clang-format on

// The row of `id`; the window's own id has none and gives the first row.
[[nodiscard]] constexpr const ControlFacts& factsOf(ControlId id) {
    for (const ControlFacts& control : kWindowLayout) {
        if (control.id == id) {
            return control;
        }
    }
    return kWindowLayout.front();
}

// Where `control` lies in the window's client area.
[[nodiscard]] constexpr LayoutRect placeInWindow(const ControlFacts& control) {
    LayoutRect place = control.place;
    for (ControlId parent = control.parent; parent != ControlId::Window;) {
        const ControlFacts& row = factsOf(parent);
        place.left += row.place.left;
        place.top += row.place.top;
        parent = row.parent;
    }
    return place;
}

// The client area is the bounding rectangle of the controls, which start at its corner.
[[nodiscard]] constexpr LayoutSize clientSize() {
    LayoutSize size;
    for (const ControlFacts& control : kWindowLayout) {
        const LayoutRect place = placeInWindow(control);
        size.width = std::max(size.width, place.right());
        size.height = std::max(size.height, place.bottom());
    }
    return size;
}

// A key press with its modifiers as a 16-bit shortcut code: the key code (the keyboard's
// virtual-key code, which for letters, digits and Space is the character's ASCII code) in the
// low byte, Shift, Ctrl and Alt as the three top bits. A key code that does not fit in the low
// byte makes the whole code 0, which matches no shortcut. Any other modifier plays no part.
inline constexpr unsigned kShortcutShift = 0x2000;
inline constexpr unsigned kShortcutCtrl = 0x4000;
inline constexpr unsigned kShortcutAlt = 0x8000;

[[nodiscard]] constexpr unsigned shortcutCode(long long keyCode, bool shift, bool ctrl, bool alt) {
    if (keyCode <= 0 || keyCode > 0xFF) {
        return 0;
    }
    return static_cast<unsigned>(keyCode) | (shift ? kShortcutShift : 0U) |
           (ctrl ? kShortcutCtrl : 0U) | (alt ? kShortcutAlt : 0U);
}

// Ctrl+Alt+Z flips the power switch while it has the focus; Space, the usual toggle key of such
// a switch, deliberately does nothing.
inline constexpr unsigned kToggleShortcut = shortcutCode('Z', false, true, true);

// How a shortcut reads to the user and to a screen reader: "Ctrl+Alt+Z". A key other than a
// letter or a digit reads as its code in hexadecimal.
[[nodiscard]] std::string shortcutText(unsigned code);

} // namespace tumblin
