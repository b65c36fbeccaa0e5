// SPDX-License-Identifier: GPL-3.0-or-later
// Build tool, built for and run on the build machine: writes an XPM picture of at most 16
// colours as a Windows icon file with one image of 4 bits per pixel in the standard 16-colour
// palette and a 1-bit transparency mask.
//   xpm_to_ico PICTURE.xpm ICON.ico
// Every opaque colour of the picture must be one of the palette's; a transparent pixel becomes
// black under a set mask bit, which leaves the screen as it is.
#include "timer/tray_frames.hpp"

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Windows's 16-colour palette in its own order, as 0xRRGGBB.
constexpr std::array<std::uint32_t, 16> kStandardPalette{
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The string literals of an XPM file, in order: the picture's C array.
std::vector<std::string> xpmStrings(const std::string& text) {
    std::vector<std::string> strings;
    std::size_t at = 0;
    // Past the array's opening brace: the file's comment and declaration hold no strings.
    at = text.find('{');
    if (at == std::string::npos) {
        throw std::invalid_argument("no C array in the XPM file");
    }
    while ((at = text.find('"', at)) != std::string::npos) {
        const std::size_t end = text.find('"', at + 1);
        if (end == std::string::npos) {
            throw std::invalid_argument("a string of the XPM file has no end");
        }
        strings.push_back(text.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return strings;
}

std::size_t paletteIndexOf(std::uint32_t argb) {
    for (std::size_t i = 0; i < kStandardPalette.size(); ++i) {
        if (kStandardPalette[i] == (argb & 0xFFFFFFu)) {
            return i;
        }
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "#%06X", static_cast<unsigned>(argb & 0xFFFFFFu));
    throw std::invalid_argument(std::string("colour ") + hex +
                                " is not in the standard 16-colour palette");
}

void put16(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFFu));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFFu));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFFu);
    put16(out, value >> 16);
}

std::vector<std::uint8_t> iconOf(const tumblin::PixelPicture& picture) {
    if (picture.width <= 0 || picture.height <= 0 || picture.width > 256 || picture.height > 256 ||
        picture.width % 32 != 0) {
        // Whole 32-bit words per row in both bitmaps keep the rows free of padding.
        throw std::invalid_argument("the picture must be 32, 64, ... 256 pixels wide and at "
                                    "most 256 high");
    }
    const auto width = static_cast<std::uint32_t>(picture.width);
    const auto height = static_cast<std::uint32_t>(picture.height);
    const std::uint32_t colourBytes = width / 2 * height;
    const std::uint32_t maskBytes = width / 8 * height;
    const std::uint32_t imageBytes = 40 + 16 * 4 + colourBytes + maskBytes;

    std::vector<std::uint8_t> out;
    // The directory: reserved, type 1 (icon), one image.
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    // Its entry: width and height (0 means 256), 16 colours, reserved, 1 plane, 4 bits per
    // pixel, the image's size and where it starts (after this 6 + 16 byte header).
    out.push_back(static_cast<std::uint8_t>(width & 0xFFu));
    out.push_back(static_cast<std::uint8_t>(height & 0xFFu));
    out.push_back(16);
    out.push_back(0);
    put16(out, 1);
    put16(out, 4);
    put32(out, imageBytes);
    put32(out, 6 + 16);
    // The image: a BITMAPINFOHEADER whose height counts the colour bitmap and the mask.
    put32(out, 40);
    put32(out, width);
    put32(out, 2 * height);
    put16(out, 1);
    put16(out, 4);
    put32(out, 0); // uncompressed
    put32(out, colourBytes + maskBytes);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0); // all 16 palette entries
    put32(out, 0);
    for (const std::uint32_t rgb : kStandardPalette) {
        out.push_back(static_cast<std::uint8_t>(rgb & 0xFFu));
        out.push_back(static_cast<std::uint8_t>((rgb >> 8) & 0xFFu));
        out.push_back(static_cast<std::uint8_t>((rgb >> 16) & 0xFFu));
        out.push_back(0);
    }
    // Both bitmaps bottom row first; two pixels a byte, the left one in the high half.
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; x += 2) {
            std::size_t pair[2] = {0, 0};
            for (int i = 0; i < 2; ++i) {
                const std::uint32_t pixel = picture.at(x + i, y);
                pair[i] = (pixel >> 24) == 0xFFu ? paletteIndexOf(pixel) : 0;
                if ((pixel >> 24) != 0xFFu && (pixel >> 24) != 0) {
                    throw std::invalid_argument("a 1-bit mask cannot show partial transparency");
                }
            }
            out.push_back(static_cast<std::uint8_t>(pair[0] << 4 | pair[1]));
        }
    }
    // The mask: a set bit is transparent; the leftmost pixel in the highest bit.
    for (int y = picture.height - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width; x += 8) {
            unsigned bits = 0;
            for (int i = 0; i < 8; ++i) {
                bits = bits << 1 | ((picture.at(x + i, y) >> 24) == 0xFFu ? 0u : 1u);
            }
            out.push_back(static_cast<std::uint8_t>(bits));
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: xpm_to_ico PICTURE.xpm ICON.ico\n";
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            throw std::runtime_error(std::string("cannot read ") + argv[1]);
        }
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        const std::vector<std::string> strings = xpmStrings(text);
        std::vector<const char*> array;
        for (const std::string& s : strings) {
            array.push_back(s.c_str());
        }
        if (array.empty()) {
            throw std::invalid_argument("the XPM file holds no picture");
        }
        const std::vector<std::uint8_t> icon = iconOf(tumblin::pixelsOfXpm(array.data()));
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(icon.data()),
                  static_cast<std::streamsize>(icon.size()));
        if (!out.flush()) {
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
        }
    } catch (const std::exception& error) {
        std::cerr << "xpm_to_ico: " << argv[1] << ": " << error.what() << "\n";
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
