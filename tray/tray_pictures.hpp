// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/tray_frames.hpp"

#include <QImage>
#include <QList>

namespace tumblin {

// The 16 pictures of the notification-area icon (tray_frames.hpp), as images.
[[nodiscard]] QList<QImage> trayPictures();

} // namespace tumblin
