// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>

namespace tumblin {

// The order and timing of the notification-area icon's pictures: the main icon at first, then
// pictures 0, 1, ... count - 1 and round again, one every kFrameInterval.
class TrayAnimation {
public:
    // Between two pictures; a full turn of the ball is kTrayPictureCount of them.
    static constexpr std::chrono::milliseconds kFrameInterval{100};

    explicit TrayAnimation(int pictureCount) : pictureCount_(pictureCount) {}

    // The picture to show now that the interval has passed once more.
    int advance() {
        shown_ = shown_ < 0 ? 0 : (shown_ + 1) % pictureCount_;
        return shown_;
    }

    // The picture shown; -1 while the main icon shows.
    [[nodiscard]] int shown() const { return shown_; }

private:
    int pictureCount_;
    int shown_ = -1;
};

} // namespace tumblin
