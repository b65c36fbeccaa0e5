// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/desktop/settled_frame.hpp"

#include <algorithm>

namespace tumblin::bench {

namespace {

using Mask = std::vector<bool>;

// Widens every set pixel of the mask into a square of side 2 * margin + 1.
Mask widened(const Mask& mask, int width, int height, int margin) {
    const auto at = [width](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x);
    };
    // Widening runs along the rows first, then down the columns. With margin 1, pixel (5, 5) marks
    // x 4 to 6 in row 5, and each of those then marks rows 4 to 6: nine pixels. Each pass writes
    // to a fresh mask, since marks set in the mask being read would be widened again.
    Mask across(mask.size(), false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (mask[at(x, y)]) {
                for (int dx = std::max(0, x - margin); dx <= std::min(width - 1, x + margin);
                     ++dx) {
                    across[at(dx, y)] = true;
                }
            }
        }
    }
    Mask result(mask.size(), false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (across[at(x, y)]) {
                for (int dy = std::max(0, y - margin); dy <= std::min(height - 1, y + margin);
                     ++dy) {
                    result[at(x, dy)] = true;
                }
            }
        }
    }
    return result;
}

} // namespace

std::optional<SettledMatch> firstSettledFrame(const std::vector<Frame>& frames,
                                              const SettledLook& look) {
    if (frames.empty()) {
        return std::nullopt;
    }
    const Frame& settled = frames.back();
    const std::size_t count = settled.pixels.size();
    if (count == 0) {
        return std::nullopt;
    }

    // Pixels that changed between two pictures the settled window showed.
    Mask changing(count, false);
    const Frame* previous = nullptr;
    for (const Frame& frame : frames) {
        // Both pictures must date from the settled period, or the last steps of start-up painting
        // would be masked as changing. Both must also have the settled size, because one index
        // serves all the pixel arrays.
        if (frame.at >= look.settledFrom && previous != nullptr &&
            previous->at >= look.settledFrom && frame.width == settled.width &&
            frame.height == settled.height && previous->width == settled.width &&
            previous->height == settled.height) {
            for (std::size_t i = 0; i < count; ++i) {
                if (frame.pixels[i] != previous->pixels[i]) {
                    changing[i] = true;
                }
            }
        }
        // Moves on even past a skipped frame, so only direct neighbours are ever compared.
        previous = &frame;
    }
    changing = widened(changing, settled.width, settled.height, look.changingMargin);
    const auto left = static_cast<std::size_t>(std::count(changing.begin(), changing.end(), true));
    const std::size_t compared = count - left;

    for (std::size_t index = 0; index < frames.size(); ++index) {
        const Frame& frame = frames[index];
        // A picture taken before a resize cannot be compared pixel by pixel and is passed over.
        if (frame.width != settled.width || frame.height != settled.height) {
            continue;
        }
        std::size_t differing = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!changing[i] && frame.pixels[i] != settled.pixels[i]) {
                ++differing;
            }
        }
        // Of 5000 pixels with 1000 left out, 4000 are compared; 20 differing give 0.005, which a
        // tolerance of 0.005 still accepts. When everything is masked, the mismatch counts as zero
        // and the first frame of the settled size matches.
        const double mismatch =
            compared == 0 ? 0.0 : static_cast<double>(differing) / static_cast<double>(compared);
        if (mismatch <= look.tolerance) {
            return SettledMatch{index, mismatch,
                                static_cast<double>(left) / static_cast<double>(count)};
        }
    }
    return std::nullopt;
}

} // namespace tumblin::bench
