// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

namespace tumblin {

// Converts a field's text to a signed 32-bit number: leading blanks (code 32 only), one optional
// sign, then decimal digits or a hexadecimal number after "$", "x", "X", "0x" or "0X", and nothing
// after it. A hexadecimal number holds at most 32 significant bits, read as two's complement; a
// "-" then negates it in 32-bit arithmetic. Throws ConvertError("'<text>' is not a valid integer
// value") for anything else.
[[nodiscard]] std::int32_t strToInt(std::string_view text);

} // namespace tumblin
