// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/clock_face.hpp"

#include <gtest/gtest.h>
#include <ostream>

namespace tumblin {
namespace {

struct RedrawCase {
    const char* name;
    ShownTime shown;
    TimeOfDay now;
    FaceRedraw expected;
};

std::ostream& operator<<(std::ostream& out, const RedrawCase& c) {
    return out << c.name;
}

class FaceRedrawAt : public testing::TestWithParam<RedrawCase> {};

TEST_P(FaceRedrawAt, NamesOnlyWhatChanged) {
    EXPECT_EQ(faceRedrawAt(GetParam().shown, GetParam().now), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tick, FaceRedrawAt,
    testing::Values(
        RedrawCase{"same_second", {10, 20, 30}, {10, 20, 30, 999}, FaceRedraw::None},
        RedrawCase{"next_second", {10, 20, 30}, {10, 20, 31, 0}, FaceRedraw::SecondCells},
        RedrawCase{"next_minute", {10, 20, 59}, {10, 21, 0, 0}, FaceRedraw::MinuteAndSecondCells},
        // The clock set back or forward by whole minutes keeps the second.
        RedrawCase{"minute_alone", {10, 20, 30}, {10, 25, 30, 0}, FaceRedraw::MinuteCells},
        RedrawCase{"next_hour", {10, 59, 59}, {11, 0, 0, 0}, FaceRedraw::AllCells},
        // An hour changed alone still redraws everything.
        RedrawCase{"hour_alone", {10, 20, 30}, {9, 20, 30, 0}, FaceRedraw::AllCells},
        RedrawCase{"midnight", {23, 59, 59}, {0, 0, 0, 0}, FaceRedraw::AllCells}),
    [](const testing::TestParamInfo<RedrawCase>& param) { return std::string(param.param.name); });

} // namespace
} // namespace tumblin
