// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/clock_face.hpp"

namespace tumblin {

FaceRedraw faceRedrawAt(const ShownTime& shown, const TimeOfDay& now) {
    if (now.hour != shown.hour) {
        return FaceRedraw::AllCells;
    }
    const bool minuteChanged = now.minute != shown.minute;
    const bool secondChanged = now.second != shown.second;
    if (minuteChanged) {
        return secondChanged ? FaceRedraw::MinuteAndSecondCells : FaceRedraw::MinuteCells;
    }
    return secondChanged ? FaceRedraw::SecondCells : FaceRedraw::None;
}

std::string faceSeparatorOf(std::string_view regional) {
    if (regional.empty()) {
        return ":";
    }
    const auto lead = static_cast<unsigned char>(regional[0]);
    std::size_t length = 0;
    if (lead < 0x80) {
        length = 1;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        length = 2;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        length = 4;
    }
    bool wellFormed = length != 0 && regional.size() >= length;
    for (std::size_t i = 1; wellFormed && i < length; ++i) {
        wellFormed = (static_cast<unsigned char>(regional[i]) & 0xC0U) == 0x80U;
    }
    // Overlong forms, surrogates and code points past U+10FFFF are no characters.
    if (wellFormed && length >= 3) {
        const auto second = static_cast<unsigned char>(regional[1]);
        wellFormed = !(lead == 0xE0 && second < 0xA0) && !(lead == 0xED && second >= 0xA0) &&
                     !(lead == 0xF0 && second < 0x90) && !(lead == 0xF4 && second >= 0x90);
    }
    if (!wellFormed) {
        return "\xEF\xBF\xBD";
    }
    return std::string(regional.substr(0, length));
}

} // namespace tumblin
