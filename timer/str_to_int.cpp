// SPDX-License-Identifier: GPL-3.0-or-later
#include "timer/str_to_int.hpp"

#include "timer/convert_error.hpp"

#include <string>

namespace tumblin {

namespace {

constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

[[noreturn]] void fail(std::string_view text) {
    throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
}

} // namespace

std::int32_t strToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }

    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' &&
               (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }

    // Accumulated in 64 bits and stopped as soon as the value passes the widest one allowed, so
    // leading zeros of any length are fine and no overflow can happen.
    const std::uint64_t limit = hex ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    const std::uint64_t base = hex ? 16 : 10;
    std::uint64_t value = 0;
    const std::size_t firstDigit = i;
    for (; i < text.size(); ++i) {
        const int digit =
            hex ? hexDigitValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) {
            fail(text);
        }
        value = value * base + static_cast<std::uint64_t>(digit);
        if (value > limit) {
            fail(text);
        }
    }
    if (i == firstDigit) {
        fail(text);
    }

    // Two's-complement reading of the 32 bits, and negation in 32-bit arithmetic, without
    // signed overflow.
    auto bits = static_cast<std::uint32_t>(value);
    if (negative) {
        bits = 0u - bits;
    }
    return static_cast<std::int32_t>(bits);
}

} // namespace tumblin
