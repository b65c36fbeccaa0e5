// SPDX-License-Identifier: GPL-3.0-or-later
// Checks strToInt against a second recogniser, written as plainly as possible from the accepted
// syntax: a state machine that reads one character at a time and collects the digits as text,
// whose value is then worked out on digit strings of any length. Any difference in the value, in
// accepting or rejecting, or in the message aborts.

#include "timer/convert_error.hpp"
#include "timer/str_to_int.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace {

enum class State {
    Blanks,        // only blanks so far
    AfterSign,     // a sign, nothing after it yet
    LeadingZero,   // a single 0 right after the blanks or the sign: decimal, or the start of 0x
    AfterPrefix,   // a hexadecimal prefix, no digit yet
    HexDigits,     // at least one hexadecimal digit after the prefix
    DecimalDigits, // a decimal number other than a lone first 0
    Rejected,
};

bool isDecimal(char c) {
    return c >= '0' && c <= '9';
}

bool isHex(char c) {
    return isDecimal(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

struct Number {
    bool negative = false;
    bool hex = false;
    std::string digits;
};

std::optional<Number> recognise(std::string_view text) {
    Number number;
    State state = State::Blanks;
    for (const char c : text) {
        switch (state) {
        case State::Blanks:
        case State::AfterSign:
            if (state == State::Blanks && c == ' ') {
                break;
            }
            if (state == State::Blanks && (c == '+' || c == '-')) {
                number.negative = c == '-';
                state = State::AfterSign;
            } else if (c == '$' || c == 'x' || c == 'X') {
                number.hex = true;
                state = State::AfterPrefix;
            } else if (c == '0') {
                number.digits += c;
                state = State::LeadingZero;
            } else if (isDecimal(c)) {
                number.digits += c;
                state = State::DecimalDigits;
            } else {
                state = State::Rejected;
            }
            break;
        case State::LeadingZero:
            if (c == 'x' || c == 'X') {
                number.hex = true;
                number.digits.clear();
                state = State::AfterPrefix;
            } else if (isDecimal(c)) {
                number.digits += c;
                state = State::DecimalDigits;
            } else {
                state = State::Rejected;
            }
            break;
        case State::AfterPrefix:
        case State::HexDigits:
            if (isHex(c)) {
                number.digits += c;
                state = State::HexDigits;
            } else {
                state = State::Rejected;
            }
            break;
        case State::DecimalDigits:
            state = isDecimal(c) ? State::DecimalDigits : State::Rejected;
            number.digits += c;
            break;
        case State::Rejected:
            return std::nullopt;
        }
    }
    if (state == State::LeadingZero || state == State::DecimalDigits || state == State::HexDigits) {
        return number;
    }
    return std::nullopt;
}

std::string withoutLeadingZeros(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string::npos ? std::string() : digits.substr(first);
}

// a <= b for digit strings without leading zeros, compared as numbers
bool notAbove(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a <= b;
}

int digitValue(char c) {
    return static_cast<int>(std::string_view("0123456789abcdef")
                                .find(static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c)));
}

std::optional<std::int32_t> model(std::string_view text) {
    const std::optional<Number> number = recognise(text);
    if (!number) {
        return std::nullopt;
    }
    const std::string digits = withoutLeadingZeros(number->digits);
    std::int64_t magnitude = 0;
    if (number->hex) {
        if (digits.size() > 8) { // more than 32 significant bits
            return std::nullopt;
        }
        for (const char c : digits) {
            magnitude = magnitude * 16 + digitValue(c);
        }
        // The 32 bits as two's complement, then the sign, wrapped back into 32 bits.
        std::int64_t value = magnitude >= 0x80000000LL ? magnitude - 0x100000000LL : magnitude;
        if (number->negative) {
            value = -value;
        }
        if (value > 2147483647LL) {
            value -= 0x100000000LL;
        }
        return static_cast<std::int32_t>(value);
    }
    if (!notAbove(digits, number->negative ? "2147483648" : "2147483647")) {
        return std::nullopt;
    }
    for (const char c : digits) {
        magnitude = magnitude * 10 + (c - '0');
    }
    return static_cast<std::int32_t>(number->negative ? -magnitude : magnitude);
}

[[noreturn]] void mismatch(std::string_view text, const char* what) {
    std::fprintf(stderr, "strToInt mismatch on '%.*s' (%zu bytes): %s\n",
                 static_cast<int>(text.size()), text.data(), text.size(), what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<std::int32_t> expected = model(text);
    try {
        const std::int32_t value = tumblin::strToInt(text);
        if (!expected) {
            mismatch(text, "accepted, should be rejected");
        }
        if (value != *expected) {
            mismatch(text, "wrong value");
        }
    } catch (const tumblin::ConvertError& error) {
        if (expected) {
            mismatch(text, "rejected, should be accepted");
        }
        // The whole text, zero bytes included, and what() the same up to the first zero byte.
        const std::string message = "'" + text + "' is not a valid integer value";
        if (error.message() != message || std::strcmp(error.what(), message.c_str()) != 0) {
            mismatch(text, "wrong message");
        }
    }
    return 0;
}
