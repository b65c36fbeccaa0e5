// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/tests/scoped_environment.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tumblin::testing {

// Locales compiled by localedef from the C library's locale sources (the "locales" package)
// into a directory of the test's own, which LOCPATH names while the object lives. The tests
// so need no locale installed on the machine, and change nothing on it.
class PrivateLocales {
public:
    PrivateLocales() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tumblin-locales-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            directory_ = pattern;
            environment_.set("LOCPATH", directory_.c_str());
        }
    }
    PrivateLocales(const PrivateLocales&) = delete;
    PrivateLocales& operator=(const PrivateLocales&) = delete;
    ~PrivateLocales() {
        if (!directory_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(directory_, ignored);
        }
    }

    [[nodiscard]] const std::filesystem::path& directory() const { return directory_; }

    // Compiles the locale source `source` (a name among the C library's sources, or a path)
    // with the character map `charmap` into the locale `name`.
    ::testing::AssertionResult add(const std::string& name, const std::string& source,
                                   const std::string& charmap) const {
        if (directory_.empty()) {
            return ::testing::AssertionFailure() << "no directory for the private locales";
        }
        const std::string output = (directory_ / name).string();
        // --force: most sources draw warnings (categories copied or left out), which need not
        // stop the compilation.
        std::vector<std::string> arguments{"localedef", "--force", "--inputfile", source,
                                           "--charmap", charmap,   output};
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Its warnings would only clutter the test's output; the result is checked below.
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const int spawned =
            posix_spawnp(&child, "localedef", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            return ::testing::AssertionFailure()
                   << "cannot start localedef (scripts/setup installs it): " << spawned;
        }
        int status = 0;
        waitpid(child, &status, 0);
        // Exit status 1 means warnings only; the compiled files are there all the same.
        if (!WIFEXITED(status) || WEXITSTATUS(status) > 1 ||
            !std::filesystem::exists(std::filesystem::path(output) / "LC_TIME")) {
            return ::testing::AssertionFailure()
                   << "localedef could not compile " << source << " with " << charmap
                   << " (the \"locales\" package holds the sources; scripts/setup installs it)";
        }
        return ::testing::AssertionSuccess();
    }

private:
    std::filesystem::path directory_;
    ScopedEnvironment environment_;
};

} // namespace tumblin::testing
