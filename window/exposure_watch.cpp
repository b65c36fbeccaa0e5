// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/exposure_watch.hpp"

#include <QBackingStore>
#include <QEvent>
#include <QExposeEvent>
#include <QRegion>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace tumblin {

ExposureWatch::ExposureWatch(Handler handler) : handler_(std::move(handler)) {}

ExposureWatch::~ExposureWatch() {
    if (watched_) {
        watched_->removeEventFilter(this);
    }
}

void ExposureWatch::watch(QWidget* top) {
    QWindow* handle = top->windowHandle();
    // The filter sits on the native window, not on the widget, so a widget given a new window has
    // to be passed in again. Repeating the call for the same window changes nothing.
    if (handle == watched_) {
        return;
    }
    if (watched_) {
        watched_->removeEventFilter(this);
    }
    watched_ = handle;
    top_ = top;
    if (handle != nullptr) {
        handle->installEventFilter(this);
    }
}

void ExposureWatch::announcePainted(QBackingStore& store, const QRegion& area) {
    // Nothing is drawn between the two calls; the pair alone marks the area as painted.
    store.beginPaint(area);
    store.endPaint();
}

bool ExposureWatch::eventFilter(QObject* watched, QEvent* event) {
    // Qt also sends an expose event when a window stops being exposed; isExposed() keeps those
    // from the handler.
    if (event->type() != QEvent::Expose || watched != watched_ || !watched_->isExposed() || !top_) {
        return false;
    }
    QBackingStore* store = top_->backingStore();
    if (store == nullptr) {
        return false;
    }
    // The region that Qt answers from its copy, right after this. Read though Qt deprecated it:
    // nothing else tells it before the answer.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QRegion& exposed = static_cast<const QExposeEvent*>(event)->region();
    QT_WARNING_POP
    handler_(exposed, *store);
    // False lets the event go on to the window, so Qt answers it after the handler has returned.
    return false;
}

} // namespace tumblin
