#pragma once

#include <stdexcept>

namespace tumblin {

// A text that is not a number, or a number that is not a valid time. The message is the exact
// text the user is shown.
class ConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace tumblin
