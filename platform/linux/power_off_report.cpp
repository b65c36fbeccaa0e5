// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/linux/power_off_report.hpp"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace tumblin {

namespace {

// Builds the lines that tell how a power-off request ended and writes them to standard error. The
// error's name and message pass through printablePeerText, which takes the text one character at a
// time, lets utf8Length judge what starts at 0x80 or above and has appendEscaped spell out what
// may not appear as it is. The line has no newline until writeReportLine adds it.
void appendEscaped(std::string& out, unsigned char byte) {
    static constexpr char kHexDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xf];
}

// The length of the well-formed UTF-8 character at the start of `text`, 0 when it is none
// (a stray continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut short).
std::size_t utf8Length(std::string_view text) {
    const auto byte = [&text](std::size_t index) {
        return static_cast<unsigned char>(text[index]);
    };
    // Reads the first byte unchecked, so the text must not be empty; printablePeerText calls this
    // only with at least one byte left.
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // Only the second byte's range depends on the lead: e0 80 80 would be an overlong U+0000,
        // so after e0 the range starts at a0; ed a0 80 would be the surrogate U+D800, so after ed
        // it ends at 9f.
        low = lead == 0xe0 ? 0xa0 : 0x80;
        high = lead == 0xed ? 0x9f : 0xbf;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t index = 2; index < length; ++index) {
        if (byte(index) < 0x80 || byte(index) > 0xbf) {
            return 0;
        }
    }
    return length;
}

} // namespace

std::string printablePeerText(std::string_view text, std::size_t limit) {
    std::string out;
    out.reserve(std::min(text.size(), limit));
    std::size_t index = 0;
    while (index < text.size()) {
        const auto byte = static_cast<unsigned char>(text[index]);
        std::string piece;
        std::size_t consumed = 1;
        if (byte == '\\') {
            piece = "\\\\";
        } else if (byte < 0x20 || byte == 0x7f) {
            appendEscaped(piece, byte);
        } else if (byte < 0x80) {
            piece = static_cast<char>(byte);
        } else if (const std::size_t length = utf8Length(text.substr(index)); length == 0) {
            // Consumes only the one bad byte, so a good character right after it survives: e2
            // followed by "A" comes out as \xe2A.
            appendEscaped(piece, byte);
        } else if (byte == 0xc2 && static_cast<unsigned char>(text[index + 1]) <= 0x9f) {
            // U+0080 to U+009F: the C1 controls, CSI among them.
            appendEscaped(piece, byte);
            appendEscaped(piece, static_cast<unsigned char>(text[index + 1]));
            consumed = 2;
        } else {
            piece = text.substr(index, length);
            consumed = length;
        }
        // The note counts input bytes and comes on top of the limit: "ab", a newline and "cd" with
        // a limit of 5 give "ab[... 3 more bytes left out]", as \x0a would make 6.
        if (out.size() + piece.size() > limit) {
            out += "[... " + std::to_string(text.size() - index) + " more bytes left out]";
            return out;
        }
        out += piece;
        index += consumed;
    }
    return out;
}

std::string failureLine(const PowerOffOutcome& outcome, std::string_view followedBy) {
    return "tumblin: power-off request to " + outcome.service +
           " failed: " + printablePeerText(outcome.error.name) + ": " +
           printablePeerText(outcome.error.message) + std::string(followedBy);
}

std::string cancelledLine(const PowerOffOutcome& outcome) {
    return "tumblin: power-off cancelled in " + outcome.service + " (" +
           printablePeerText(outcome.error.name) + ": " + printablePeerText(outcome.error.message) +
           "); the computer stays on and the alarm stays set";
}

void writeReportLine(std::string line) {
    line += '\n';
    // In one write where it fits (a pipe takes up to PIPE_BUF bytes whole), so that the lines
    // of requests that end together never mix.
    const char* data = line.data();
    std::size_t left = line.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // Gives up quietly, as there is nowhere else to report to; trying again after a zero could
        // loop without end.
        if (written <= 0) {
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

} // namespace tumblin
