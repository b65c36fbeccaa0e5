#include "error_text.hpp"

namespace tumblin {

std::string completedErrorText(std::string_view message) {
    std::string text(message);
    // Every byte of a character beyond ASCII lies above "." in UTF-8, as its code does, so the
    // last byte decides.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') {
        text += '.';
    }
    return text;
}

} // namespace tumblin
