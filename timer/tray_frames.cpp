// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/tray_frames.hpp"

#include "resources/tray_surface.xpm"

#include <charconv>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tumblin {

namespace {

// Parses an XPM string array into pixels and cuts the turning ball's pictures out of it. The
// header's numbers decide how many colour lines and rows are read, the colour lines fill a
// palette, and the rows are looked up in it. The resulting strip is parsed once and then sampled
// for each picture through the round mask at a growing offset. Malformed input ends in one
// exception type, so no partly read picture is returned.
constexpr std::uint32_t kOpaque = 0xFF000000u;

// C++'s % keeps the sign of a negative column, hence the added width: with a strip 33 wide, column
// -31 gives -31, then 2.
constexpr int wrapToSurface(int column) {
    return ((column % kSurfaceWidth) + kSurfaceWidth) % kSurfaceWidth;
}

[[noreturn]] void badXpm(const std::string& what) {
    throw std::invalid_argument("XPM picture: " + what);
}

// "#RRGGBB" as an opaque pixel, "None" as a transparent one.
std::uint32_t colourOf(std::string_view value) {
    if (value == "None") {
        return 0;
    }
    std::uint32_t rgb = 0;
    const char* end = value.data() + value.size();
    // The length test comes first so that an empty value is never indexed. Comparing the end
    // pointer rejects a value that is only partly hexadecimal, such as "#12G456".
    if (value.size() != 7 || value[0] != '#' ||
        std::from_chars(value.data() + 1, end, rgb, 16).ptr != end) {
        badXpm("colour '" + std::string(value) + "' is neither #RRGGBB nor None");
    }
    return kOpaque | rgb;
}

// The next whole number of `text` after any blanks, or nothing where none is there or it does not
// fit an int. By hand rather than with a string stream, which would bring the C++ library's
// locales and streams into each program that reads a picture (the Windows program would load
// and set up all of them at every start).
std::optional<int> nextNumber(std::string_view& text) {
    const std::size_t start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    text.remove_prefix(start);
    // std::from_chars accepts no leading plus sign, so it is skipped here.
    if (text.front() == '+') {
        text.remove_prefix(1);
    }
    int number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc()) {
        return std::nullopt;
    }
    // Consumes the digits, so the next call continues behind them; the header is read by four such
    // calls in a row.
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return number;
}

} // namespace

PixelPicture pixelsOfXpm(const char* const* xpm) {
    std::string_view header = xpm[0];
    const std::optional<int> widthRead = nextNumber(header);
    const std::optional<int> heightRead = nextNumber(header);
    const std::optional<int> coloursRead = nextNumber(header);
    const std::optional<int> charsRead = nextNumber(header);
    // A missing number becomes 0 and so fails the same check as a zero or negative one.
    const int width = widthRead.value_or(0);
    const int height = heightRead.value_or(0);
    const int colours = coloursRead.value_or(0);
    const int charsPerPixel = charsRead.value_or(0);
    if (width <= 0 || height <= 0 || colours <= 0 || charsPerPixel <= 0) {
        badXpm("header '" + std::string(xpm[0]) + "' is not 'width height colours chars'");
    }
    const auto keyLength = static_cast<std::size_t>(charsPerPixel);
    std::map<std::string, std::uint32_t, std::less<>> palette;
    for (int i = 1; i <= colours; ++i) {
        const std::string_view line = xpm[i];
        // The search starts behind the key, since a key may itself contain blanks or a 'c'. In ".
        // c #102030" with one-character keys it finds 1, and the value starts at 4.
        const std::size_t visual = line.find(" c ", keyLength);
        if (line.size() < keyLength || visual == std::string_view::npos) {
            badXpm("colour line '" + std::string(line) + "' has no 'c' colour");
        }
        std::string_view value = line.substr(visual + 3);
        value = value.substr(0, value.find(' '));
        // A key defined twice keeps its last colour.
        palette[std::string(line.substr(0, keyLength))] = colourOf(value);
    }
    PixelPicture picture{width, height, {}};
    picture.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::string_view row = xpm[1 + colours + y];
        // The exact length guarantees that the loop below always cuts whole keys and yields width
        // pixels per row.
        if (row.size() != keyLength * static_cast<std::size_t>(width)) {
            badXpm("row " + std::to_string(y) + " is not " + std::to_string(width) +
                   " pixels wide");
        }
        for (std::size_t x = 0; x < row.size(); x += keyLength) {
            const auto colour = palette.find(row.substr(x, keyLength));
            if (colour == palette.end()) {
                badXpm("row " + std::to_string(y) + " uses a colour it does not define");
            }
            picture.pixels.push_back(colour->second);
        }
    }
    return picture;
}

// Needs n from 0 to kTrayPictureCount - 1 and a surface covering the strip's full size, as neither
// is checked. Pixels outside the mask keep their initial 0.
PixelPicture ballFrame(const PixelPicture& surface, int n) {
    PixelPicture picture{kTrayPictureSize, kTrayPictureSize,
                         std::vector<std::uint32_t>(kTrayPictureSize * kTrayPictureSize, 0)};
    // Picture 2 has offset 4 + 2 = 6, so its column 4 shows surface column -2, wrapped to 31.
    const int offset = surfaceOffset(n);
    for (int y = 0; y < kTrayPictureSize; ++y) {
        const BallRow row = kBallMask[static_cast<std::size_t>(y)];
        for (int x = row.first; x <= row.last; ++x) {
            // The surface under column x has moved `offset` to the right since picture 0.
            picture.pixels[static_cast<std::size_t>(y * kTrayPictureSize + x)] =
                kOpaque | surface.at(wrapToSurface(x - offset), y);
        }
    }
    return picture;
}

std::vector<PixelPicture> trayFrames() {
    const PixelPicture surface = pixelsOfXpm(tray_surface);
    std::vector<PixelPicture> frames;
    frames.reserve(kTrayPictureCount);
    for (int n = 0; n < kTrayPictureCount; ++n) {
        frames.push_back(ballFrame(surface, n));
    }
    return frames;
}

} // namespace tumblin
