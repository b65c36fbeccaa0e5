#include "windows_application_title.hpp"

#include "application_title_rule.hpp"
#include "executable_path.hpp"
#include "windows_text.hpp"

#include <algorithm>
#include <windows.h>

namespace tumblin {

namespace {

// CharLowerA on the text's ANSI form: the user's locale's lower case, as the "A" calls have it.
std::u16string lowerCaseByAnsiRules(std::u16string_view text) {
    std::string ansi = utf16ToAnsi(text);
    if (ansi.empty()) {
        return std::u16string(text);
    }
    // In place; the string's own terminating nul ends the text.
    CharLowerA(ansi.data());
    return ansiToUtf16(ansi);
}

} // namespace

std::u16string applicationTitleOfPath(std::string_view ansiPath) {
    std::string converted(ansiPath);
    // In place, which the ANSI form allows.
    OemToCharA(converted.c_str(), converted.data());
    // The title rule separates the directory at "/"; in UTF-8 a "\" byte is always the
    // character itself (never part of another one, as it may be in a double-byte code page),
    // and no Windows file name holds a "/".
    std::string utf8 = utf16ToUtf8(ansiToUtf16(converted));
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    return applicationTitleOf(utf8ToUtf16(applicationFileStem(utf8)), lowerCaseByAnsiRules);
}

std::u16string applicationTitle() {
    return applicationTitleOfPath(executablePath());
}

} // namespace tumblin
