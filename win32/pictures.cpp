// SPDX-License-Identifier: GPL-3.0-or-later
#include "win32/pictures.hpp"

#include <vector>

namespace tumblin::win32 {

PixelBitmap createPixelBitmap(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // Negative: rows run from the top, as in PixelPicture.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    PixelBitmap result;
    result.bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    result.pixels = static_cast<std::uint32_t*>(bits);
    result.width = width;
    result.height = height;
    return result;
}

HICON iconOfPicture(const PixelPicture& picture) {
    const PixelBitmap color = createPixelBitmap(picture.width, picture.height);
    // The mask: one bit per pixel, rows padded to 16 bits, set where the picture is transparent.
    const int maskStride = ((picture.width + 15) / 16) * 2;
    std::vector<unsigned char> mask(static_cast<std::size_t>(maskStride * picture.height), 0);
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint32_t argb = picture.at(x, y);
            const bool opaque = (argb >> 24) != 0;
            // Transparent pixels are black in the colour part, so the mask alone shows there.
            color.pixels[y * picture.width + x] = opaque ? (argb | 0xFF000000U) : 0;
            if (!opaque) {
                mask[static_cast<std::size_t>(y * maskStride + x / 8)] |=
                    static_cast<unsigned char>(0x80U >> (x % 8));
            }
        }
    }
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color.bitmap;
    info.hbmMask = CreateBitmap(picture.width, picture.height, 1, 1, mask.data());
    HICON icon = CreateIconIndirect(&info);
    // The icon holds copies of both bitmaps.
    DeleteObject(info.hbmMask);
    DeleteObject(color.bitmap);
    return icon;
}

} // namespace tumblin::win32
