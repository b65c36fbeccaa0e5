// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>

namespace tumblin::testing {

// Records the region of every paint event a widget receives (install it as the widget's event
// filter), to tell what was repainted and whether a repaint happened at all.
class PaintRecorder : public QObject {
public:
    QList<QRegion> regions;

    [[nodiscard]] int paints() const { return static_cast<int>(regions.size()); }
    [[nodiscard]] QRegion painted() const {
        QRegion all;
        for (const QRegion& region : regions) {
            all += region;
        }
        return all;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace tumblin::testing
