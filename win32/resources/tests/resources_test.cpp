// SPDX-License-Identifier: GPL-3.0-or-later
// The resources as a Windows program sees them in its own executable: this test program is
// linked with them as tumblin.exe is.
#include "resources/main_icon.xpm"
#include "timer/tray_frames.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// The layout of an icon group resource (RT_GROUP_ICON), of our own since the system headers
// do not declare it: a directory, then one entry per image.
#pragma pack(push, 2)
struct IconGroupHeader {
    WORD reserved;
    WORD type;
    WORD count;
};
struct IconGroupEntry {
    BYTE width;
    BYTE height;
    BYTE colourCount;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytesInResource;
    WORD id;
};
#pragma pack(pop)

// Windows's 16-colour palette, as 0xRRGGBB.
constexpr std::array<std::uint32_t, 16> kStandardPalette{
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

// The bytes of one resource of this program; empty where it has none.
std::vector<BYTE> resourceBytes(LPCSTR name, LPCSTR type) {
    HRSRC const found = FindResourceA(nullptr, name, type);
    if (found == nullptr) {
        return {};
    }
    const auto* const data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
    return data != nullptr ? std::vector<BYTE>(data, data + SizeofResource(nullptr, found))
                           : std::vector<BYTE>();
}

// MAINICON: one image, 32 x 32, 4 bits per pixel in the standard palette with a 1-bit mask,
// pixel for pixel the globe of resources/main_icon.xpm.
TEST(WindowsResources, MainIconIsTheGlobeIn16ColoursWithAMask) {
    const std::vector<BYTE> group = resourceBytes("MAINICON", MAKEINTRESOURCEA(14));
    ASSERT_EQ(group.size(), sizeof(IconGroupHeader) + sizeof(IconGroupEntry));
    IconGroupHeader header{};
    IconGroupEntry entry{};
    std::memcpy(&header, group.data(), sizeof header);
    std::memcpy(&entry, group.data() + sizeof header, sizeof entry);
    EXPECT_EQ(header.type, 1);
    ASSERT_EQ(header.count, 1);
    EXPECT_EQ(entry.width, 32);
    EXPECT_EQ(entry.height, 32);
    EXPECT_EQ(entry.colourCount, 16);
    EXPECT_EQ(entry.planes, 1);
    EXPECT_EQ(entry.bitCount, 4);

    const std::vector<BYTE> image = resourceBytes(MAKEINTRESOURCEA(entry.id), MAKEINTRESOURCEA(3));
    constexpr std::size_t kPaletteBytes = 16 * 4;
    constexpr std::size_t kColourBytes = 32 / 2 * 32;
    constexpr std::size_t kMaskBytes = 32 / 8 * 32;
    ASSERT_EQ(image.size(), sizeof(BITMAPINFOHEADER) + kPaletteBytes + kColourBytes + kMaskBytes);
    BITMAPINFOHEADER info{};
    std::memcpy(&info, image.data(), sizeof info);
    EXPECT_EQ(info.biWidth, 32);
    EXPECT_EQ(info.biHeight, 64); // the colours and the mask
    EXPECT_EQ(info.biBitCount, 4);
    EXPECT_EQ(info.biCompression, static_cast<DWORD>(BI_RGB));
    const BYTE* const palette = image.data() + sizeof info;
    for (std::size_t i = 0; i < 16; ++i) {
        const std::uint32_t rgb = std::uint32_t{palette[4 * i + 2]} << 16 |
                                  std::uint32_t{palette[4 * i + 1]} << 8 | palette[4 * i];
        EXPECT_EQ(rgb, kStandardPalette[i]) << "palette entry " << i;
    }

    const tumblin::PixelPicture globe = tumblin::pixelsOfXpm(MAINICON);
    ASSERT_EQ(globe.width, 32);
    ASSERT_EQ(globe.height, 32);
    const BYTE* const colours = palette + kPaletteBytes;
    const BYTE* const mask = colours + kColourBytes;
    for (int y = 0; y < 32; ++y) {
        // Both bitmaps are stored bottom row first.
        const int row = 31 - y;
        for (int x = 0; x < 32; ++x) {
            SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
            const std::uint32_t expected = globe.at(x, y);
            const bool transparent = (mask[row * 4 + x / 8] >> (7 - x % 8) & 1) != 0;
            ASSERT_EQ(transparent, expected >> 24 == 0);
            const BYTE pair = colours[row * 16 + x / 2];
            const unsigned index = x % 2 == 0 ? pair >> 4 : pair & 0x0Fu;
            // Under the mask, black: the screen shows through unchanged.
            EXPECT_EQ(kStandardPalette[index], transparent ? 0u : expected & 0xFFFFFFu);
        }
    }
}

// The system loads it as the program's icon, at the large icon size.
TEST(WindowsResources, MainIconLoadsAsTheLargeIcon) {
    HICON const icon = LoadIconA(GetModuleHandleA(nullptr), "MAINICON");
    ASSERT_NE(icon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP mask{};
    ASSERT_NE(GetObjectA(info.hbmMask, sizeof mask, &mask), 0);
    EXPECT_EQ(mask.bmWidth, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(mask.bmBitsPixel, 1);
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
}

// The version resource carries the project's version, as Explorer's properties show it.
TEST(WindowsResources, VersionIsTheProjects) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    ASSERT_GT(length, 0u);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, block.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize));
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS,
              DWORD{TUMBLIN_VERSION_MAJOR} << 16 | DWORD{TUMBLIN_VERSION_MINOR});
    EXPECT_EQ(fixed->dwFileVersionLS, DWORD{TUMBLIN_VERSION_PATCH} << 16);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    char* text = nullptr;
    UINT textSize = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\StringFileInfo\\040904B0\\FileVersion",
                               reinterpret_cast<void**>(&text), &textSize));
    EXPECT_STREQ(text, TUMBLIN_VERSION);
    // The copyright and the licence, "©" included, as the properties show them.
    wchar_t* copyright = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\StringFileInfo\\040904B0\\LegalCopyright",
                               reinterpret_cast<void**>(&copyright), &textSize));
    EXPECT_STREQ(copyright,
                 L"Copyright \u00A9 2026 The tumblin developers. Free software under "
                 L"the GNU GPL, version 3 or later (GPL-3.0-or-later), with no warranty.");
}

// The third-party notices travel inside the executable, byte for byte those of the source tree.
TEST(WindowsResources, NoticesAreTheThirdPartyNotices) {
    const HMODULE self = GetModuleHandleA(nullptr);
    HRSRC const found = FindResourceA(self, "NOTICES", MAKEINTRESOURCEA(10)); // RT_RCDATA
    ASSERT_NE(found, nullptr);
    const auto* data = static_cast<const char*>(LockResource(LoadResource(self, found)));
    ASSERT_NE(data, nullptr);
    const std::string notices(data, SizeofResource(self, found));
    std::ifstream file(TUMBLIN_NOTICES_FILE, std::ios::binary);
    ASSERT_TRUE(file) << TUMBLIN_NOTICES_FILE;
    std::ostringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(notices, expected.str());
    EXPECT_NE(notices.find("winpthreads"), std::string::npos);
}

} // namespace
