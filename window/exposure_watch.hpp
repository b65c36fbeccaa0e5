// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QBackingStore;
class QRegion;
class QWidget;
class QWindow;

namespace tumblin {

// Qt's X11 backing store keeps a copy of the window's image on the server, refreshed only where
// a paint was announced to it, and answers an Expose from that copy without painting. What is
// drawn into the window past Qt's paints is therefore announced as painted when the window is
// exposed, just before Qt answers: this watches the window that a widget is shown in and hands
// each exposure's region and the window's backing store to the owner, which announces its part.
class ExposureWatch : public QObject {
public:
    using Handler = std::function<void(const QRegion& exposed, QBackingStore& store)>;

    explicit ExposureWatch(Handler handler);
    ~ExposureWatch() override;
    ExposureWatch(const ExposureWatch&) = delete;
    ExposureWatch& operator=(const ExposureWatch&) = delete;

    // Watches the window that `top` is shown in, in place of the one watched before.
    void watch(QWidget* top);
    // The widget whose window is watched, while it lives.
    [[nodiscard]] QWidget* top() const { return top_; }

    // Announces `area` as painted, so that Qt's copy on the server takes the window's image
    // there.
    static void announcePainted(QBackingStore& store, const QRegion& area);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const Handler handler_;
    QPointer<QWindow> watched_;
    QPointer<QWidget> top_;
};

} // namespace tumblin
