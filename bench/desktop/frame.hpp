// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

namespace tumblin::bench {

// What a window showed at one moment: its pixels as 0xRRGGBB, row by row.
struct Frame {
    std::chrono::steady_clock::time_point at;
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    [[nodiscard]] bool samePicture(const Frame& other) const {
        return width == other.width && height == other.height && pixels == other.pixels;
    }
};

} // namespace tumblin::bench
