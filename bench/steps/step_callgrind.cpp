// SPDX-License-Identifier: GPL-3.0-or-later
// Runs one periodic step of tumblin's main window many times between callgrind's instrumentation
// marks, so that `valgrind --tool=callgrind --instr-atstart=no` counts the instructions of
// exactly those steps; bench/run divides the count by the number of steps.
//
//   step_callgrind STEP [COUNT]
//     clock_tick   a clock tick in which only the second changed
//     tray_frame   one step of the tray icon's animation: on an XEmbed tray the step that the
//                  icon's own thread takes at each deadline (run here on the main thread, the
//                  thread stopped), elsewhere the frame timer's
//
// The window is the real one, shown on the current platform (the virtual display in bench/run),
// with the program's style and fonts. Prints one JSON object: what was counted, or why not.
#include "bench/steps/periodic_timers.hpp"
#include "platform/time_separator.hpp"
#include "resources/main_icon.xpm"
#include "tests/support/fake_shutdown_request.hpp"
#include "tests/support/main_window_parts.hpp"
#include "timer/shutdown_request.hpp"
#include "timer/shutdown_timer.hpp"
#include "timer/tray_animation.hpp"
#include "tray/xembed_tray_icon.hpp"
#include "window/classic_look.hpp"
#include "window/display_connection.hpp"
#include "window/main_window.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QPixmap>
#include <QWindow>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <valgrind/callgrind.h>

namespace {

using namespace tumblin;

// The alarm is never armed here; a power-off request would go nowhere.
// What one run of a step needs: the step itself, or the reason it cannot be counted.
struct Prepared {
    std::function<void()> step;
    std::string reason;
};

struct Scenario {
    const char* name;
    const char* title;
    std::function<Prepared(MainWindow&)> prepare;
};

// The clock the window's timer reads: it moves only when a step moves it.
TimeOfDay& benchClock() {
    static TimeOfDay now{12, 34, 0, 0};
    return now;
}

// Seconds run 0 to 59 and round again within one hour and minute, so every tick changes the
// second alone.
Prepared secondOnlyTick(MainWindow& form) {
    form.setTicking(false);
    form.tick();
    return {[&form] {
                TimeOfDay& now = benchClock();
                now.second = (now.second + 1) % 60;
                form.tick();
            },
            {}};
}

Prepared trayFrame(MainWindow& form) {
    auto* native = form.findChild<XEmbedTrayIcon*>();
    if (native != nullptr && native->embedded()) {
        if (!native->animatesItself()) {
            return {{}, "the icon in the XEmbed tray does not show its pictures from its thread"};
        }
        TrayFramePump& pump = native->framePump();
        pump.stop();
        return {[&pump] { pump.step(); }, {}};
    }
    constexpr int kFrameIntervalMs = static_cast<int>(TrayAnimation::kFrameInterval.count());
    QList<bench::PeriodicTimer> timers = bench::timersWithInterval(&form, kFrameIntervalMs);
    timers += bench::timersWithInterval(qApp, kFrameIntervalMs);
    if (timers.size() != 1) {
        return {{},
                "found " + std::to_string(timers.size()) + " timers of " +
                    std::to_string(kFrameIntervalMs) +
                    " ms in the window, not the one of the tray animation"};
    }
    const bench::PeriodicTimer timer = timers.front();
    return {[timer] { bench::fire(timer); }, {}};
}

const Scenario kScenarios[] = {
    {"clock_tick", "second-only clock tick", secondOnlyTick},
    {"tray_frame", "tray animation step", trayFrame},
};

// Counts the paint events of every widget while installed on the application.
class PaintCounter final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

void processEventsFor(int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

std::string jsonReport(const Scenario& scenario, const Prepared& prepared, int count,
                       double paintsPerStep) {
    std::string json = std::string("{\"step\": \"") + scenario.name + "\", \"title\": \"" +
                       scenario.title + "\", \"platform\": \"" +
                       QGuiApplication::platformName().toStdString() + "\"";
    if (!prepared.step) {
        return json + ", \"measured\": false, \"reason\": \"" + prepared.reason + "\"}";
    }
    return json + ", \"measured\": true, \"steps\": " + std::to_string(count) +
           ", \"paints_per_step\": " + std::to_string(paintsPerStep) + "}";
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: step_callgrind STEP [COUNT]\n");
        return 2;
    }
    const std::string name = argv[1];
    const int count = argc == 3 ? std::stoi(argv[2]) : 200;
    const Scenario* scenario = nullptr;
    for (const Scenario& candidate : kScenarios) {
        if (name == candidate.name) {
            scenario = &candidate;
        }
    }
    if (scenario == nullptr || count <= 0) {
        std::fprintf(stderr, "step_callgrind: unknown step %s or bad count\n", argv[1]);
        return 2;
    }

    // The program's own start-up, as in main.cpp.
    prepareDisplayConnection();
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QPixmap(MAINICON)));
    const ClassicLook classicLook;
    testing::FakeShutdownRequest shutdown;
    ShutdownTimer timer([] { return benchClock(); }, &timeSeparator, shutdown);
    MainWindow form(QStringLiteral("Step_callgrind"), timer);
    form.show();
    QElapsedTimer waited;
    waited.start();
    while (!(form.windowHandle() && form.windowHandle()->isExposed()) && waited.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // The first paints, the tray icon's docking and the first frames are not what is counted.
    processEventsFor(500);

    const Prepared prepared = scenario->prepare(form);
    double paintsPerStep = 0;
    if (prepared.step) {
        // One round of warm-up fills the caches the steady state runs with (glyphs, pictures);
        // its paint events show whether a step's drawing happens within the step.
        constexpr int kWarmUpSteps = 60;
        PaintCounter counter;
        app.installEventFilter(&counter);
        for (int i = 0; i < kWarmUpSteps; ++i) {
            prepared.step();
            QCoreApplication::sendPostedEvents();
        }
        app.removeEventFilter(&counter);
        paintsPerStep = counter.paints / static_cast<double>(kWarmUpSteps);
        CALLGRIND_START_INSTRUMENTATION;
        for (int i = 0; i < count; ++i) {
            prepared.step();
            // A step that only schedules its drawing (update()) has it done here, as the event
            // loop would before sleeping; timers and input are left waiting.
            QCoreApplication::sendPostedEvents();
        }
        CALLGRIND_STOP_INSTRUMENTATION;
    }
    std::printf("%s\n", jsonReport(*scenario, prepared, count, paintsPerStep).c_str());
    return 0;
}
