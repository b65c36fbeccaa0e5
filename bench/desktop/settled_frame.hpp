// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "bench/desktop/frame.hpp"

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

namespace tumblin::bench {

// How the first complete paint of a window is told from the pictures it showed.
struct SettledLook {
    // From this moment on the window is settled: what still changes then (a clock's seconds)
    // is taken as changing by nature and left out of the comparison.
    std::chrono::steady_clock::time_point settledFrom;
    // The changing pixels are widened by this many pixels each way, so that a clock cell that
    // showed another digit at start-up is left out as a whole.
    int changingMargin = 12;
    // The share of the remaining pixels that may still differ from the settled look.
    double tolerance = 0.005;
};

struct SettledMatch {
    std::size_t frameIndex = 0;
    // The share of the compared pixels that differ from the settled look.
    double mismatch = 0.0;
    // The share of all pixels left out as changing.
    double changing = 0.0;
};

// The first of `frames` (in time order, the last one the settled look) that shows the window as
// it looks once settled; none when no frame does (the window never settled).
[[nodiscard]] std::optional<SettledMatch> firstSettledFrame(const std::vector<Frame>& frames,
                                                            const SettledLook& look);

} // namespace tumblin::bench
