// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tumblin::testing {

// Standard error of this process, sent to a file while the capture lives, so that a test reads
// what a request wrote there. Child processes started meanwhile write there too.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(const QString& path) : path_(path) {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        const int file = ::open(QFile::encodeName(path).constData(),
                                O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
        capturing_ = saved_ >= 0 && file >= 0 && ::dup2(file, STDERR_FILENO) >= 0;
        if (file >= 0) {
            ::close(file);
        }
    }
    ~StandardErrorCapture() {
        std::fflush(stderr);
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
        }
    }
    StandardErrorCapture(const StandardErrorCapture&) = delete;
    StandardErrorCapture& operator=(const StandardErrorCapture&) = delete;

    [[nodiscard]] bool capturing() const { return capturing_; }

    // The lines the program wrote ("tumblin: ..."), the fakes' left out.
    [[nodiscard]] QStringList programLines() const {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList lines;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("tumblin:")) {
                lines << QString::fromUtf8(line);
            }
        }
        return lines;
    }

private:
    QString path_;
    int saved_ = -1;
    bool capturing_ = false;
};

} // namespace tumblin::testing
