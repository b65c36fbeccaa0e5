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

} // namespace tumblin
