// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/tray_frames.hpp"

#include <windows.h>

namespace tumblin::win32 {

// A 32-bit top-down device-independent bitmap whose pixels the program writes directly.
struct PixelBitmap {
    HBITMAP bitmap = nullptr;
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

[[nodiscard]] PixelBitmap createPixelBitmap(int width, int height);

// An icon of `picture`'s size: its opaque pixels as they are, the transparent ones left to the
// mask. The caller destroys it with DestroyIcon.
[[nodiscard]] HICON iconOfPicture(const PixelPicture& picture);

// 0xAARRGGBB as a GDI colour.
[[nodiscard]] constexpr COLORREF colorOfPixel(std::uint32_t argb) {
    return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

} // namespace tumblin::win32
