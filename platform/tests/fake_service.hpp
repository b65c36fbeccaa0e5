// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace tumblin::testing {

// One of the test fakes (tests/fake_login_manager, tests/fake_session_manager) as a process of
// its own, serving from the moment it says "ready" until it is destroyed.
class FakeService {
public:
    static constexpr int kStartTimeoutMs = 10'000;

    FakeService(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, arguments);
        while (process_.state() != QProcess::NotRunning && !process_.canReadLine()) {
            if (!process_.waitForReadyRead(kStartTimeoutMs)) {
                break;
            }
        }
        ready_ = process_.readLine().trimmed() == "ready";
    }
    ~FakeService() {
        process_.terminate();
        process_.waitForFinished(kStartTimeoutMs);
    }
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    [[nodiscard]] bool ready() const { return ready_; }

private:
    QProcess process_;
    bool ready_ = false;
};

} // namespace tumblin::testing
