// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tumblin {

// A text that is not a number, or a number that is not a valid time. The message is the exact
// text the user is shown, every byte of it: message() holds the whole of it, zero bytes
// included, where what() can only give the part up to the first zero byte.
class ConvertError : public std::runtime_error {
public:
    explicit ConvertError(const std::string& message)
        : std::runtime_error(message), message_(std::make_shared<const std::string>(message)) {}

    [[nodiscard]] std::string_view message() const noexcept { return *message_; }

private:
    // Shared, so that copying the error (as throwing may) cannot fail.
    std::shared_ptr<const std::string> message_;
};

} // namespace tumblin
