// SPDX-License-Identifier: GPL-3.0-or-later
// What a tick of the clock panel costs when it draws only the two cells of the second, against
// a tick that draws the cells of the minute too, one that draws nothing, and a paint of the
// whole face; and, for scale, Qt's fixed cost of any synchronous paint. Runs on Qt's offscreen
// platform, so it needs no display.

#include "tests/support/fake_shutdown_request.hpp"
#include "timer/clock_face.hpp"
#include "timer/shutdown_request.hpp"
#include "timer/shutdown_timer.hpp"
#include "timer/window_layout.hpp"
#include "window/clock_panel.hpp"

#include <QApplication>
#include <QStyleFactory>
#include <benchmark/benchmark.h>

namespace {

using tumblin::ClockPanel;
using tumblin::FaceRedraw;
using tumblin::ShutdownTimer;
using tumblin::TimeOfDay;

// The alarm is never armed here; a power-off request would go nowhere.
// A window with the panel where the main window has it, shown, on a clock the benchmark sets.
struct Face {
    Face() {
        window.resize(tumblin::clientSize().width, tumblin::clientSize().height);
        panel = new ClockPanel(&window);
        const tumblin::LayoutRect place = tumblin::factsOf(tumblin::ControlId::ClockPanel).place;
        panel->setGeometry(place.left, place.top, place.width, place.height);
        panel->showFaceOf(timer);
        window.show();
        QCoreApplication::processEvents();
    }

    // One tick of the timer, drawn on the panel, as the main window runs it.
    void tick() {
        timer.tick([this](FaceRedraw redraw) { panel->redraw(redraw); });
    }

    TimeOfDay now{10, 20, 30, 0};
    tumblin::testing::FakeShutdownRequest shutdown;
    ShutdownTimer timer{[this] { return now; }, [] { return std::string(":"); }, shutdown};
    QWidget window;
    ClockPanel* panel = nullptr;
};

// Each tick sees a new second of the same minute: cells 7 and 8.
void secondOnlyTick(benchmark::State& state) {
    Face face;
    int second = 30;
    for (auto _ : state) {
        second = second == 30 ? 31 : 30;
        face.now.second = second;
        face.tick();
    }
}
BENCHMARK(secondOnlyTick);

// Each tick sees a new minute and a new second: cells 4, 5, 7 and 8.
void minuteAndSecondTick(benchmark::State& state) {
    Face face;
    for (auto _ : state) {
        face.now.minute = face.now.minute == 20 ? 21 : 20;
        face.now.second = face.now.second == 30 ? 31 : 30;
        face.tick();
    }
}
BENCHMARK(minuteAndSecondTick);

// Ticks within the second already shown: no drawing at all, only the comparison and the alarm.
void sameSecondTick(benchmark::State& state) {
    Face face;
    for (auto _ : state) {
        face.now.millisecond = face.now.millisecond == 0 ? 500 : 0;
        face.tick();
    }
}
BENCHMARK(sameSecondTick);

// Each tick sees a new hour: the whole face with its frames.
void newHourTick(benchmark::State& state) {
    Face face;
    for (auto _ : state) {
        face.now.hour = face.now.hour == 10 ? 11 : 10;
        face.tick();
    }
}
BENCHMARK(newHourTick);

// A paint of the whole face, as the window system asks for it.
void fullRepaint(benchmark::State& state) {
    Face face;
    for (auto _ : state) {
        face.panel->repaint();
    }
}
BENCHMARK(fullRepaint);

// Qt's own cost of a synchronous paint, whatever is drawn: a one-pixel region of the frame.
void onePixelRepaint(benchmark::State& state) {
    Face face;
    for (auto _ : state) {
        face.panel->repaint(0, 0, 1, 1);
    }
}
BENCHMARK(onePixelRepaint);

} // namespace

int main(int argc, char** argv) {
    // Set before the application object exists, which is when Qt picks its platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt must not see the benchmark's own options.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Windows")));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
