// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/prepared_picture_icon.hpp"

#include <QPainter>
#include <algorithm>
#include <utility>

namespace tumblin {

PreparedPictureEngine::PreparedPictureEngine(QPixmap picture)
    : picture_(std::move(picture)), derived_(picture_) {}

bool PreparedPictureEngine::drawnAsItStands(QIcon::Mode mode) {
    return mode == QIcon::Normal || mode == QIcon::Active;
}

void PreparedPictureEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
                                  QIcon::State state) {
    if (!drawnAsItStands(mode)) {
        derived_.paint(painter, rect, Qt::AlignCenter, mode, state);
        return;
    }
    // QIcon::paint has already fitted `rect` to actualSize(). The picture comes in the
    // device's own pixels and is drawn without any scaling, centred in the rectangle.
    const QPixmap shown = forScreen(rect.size(), painter->device()->devicePixelRatio());
    const QSizeF size = shown.deviceIndependentSize();
    painter->drawPixmap(QPointF(rect.x() + (rect.width() - size.width()) / 2,
                                rect.y() + (rect.height() - size.height()) / 2),
                        shown);
}

QSize PreparedPictureEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    if (!drawnAsItStands(mode)) {
        return derived_.actualSize(size, mode, state);
    }
    // Never larger than the picture, and shrunk to fit with its proportions kept.
    QSize actual = picture_.size();
    if (actual.width() > size.width() || actual.height() > size.height()) {
        actual.scale(size, Qt::KeepAspectRatio);
    }
    return actual;
}

QPixmap PreparedPictureEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    if (!drawnAsItStands(mode)) {
        return derived_.pixmap(size, mode, state);
    }
    const QSize actual = actualSize(size, mode, state);
    if (actual == picture_.size()) {
        return picture_;
    }
    return picture_.scaled(actual, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QPixmap PreparedPictureEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                            qreal scale) {
    if (!drawnAsItStands(mode) || scale <= 1) {
        return QIconEngine::scaledPixmap(size, mode, state, scale);
    }
    // QIcon::pixmap asks for the slot in device pixels.
    return forScreen(size / scale, scale);
}

QPixmap PreparedPictureEngine::forScreen(const QSize& room, qreal ratio) {
    // The picture takes at most its own size on the screen, as at a ratio of 1.
    const QSize fitted = actualSize(room, QIcon::Normal, QIcon::Off);
    const QSize deviceRoom = (QSizeF(fitted) * ratio).toSize();
    QPixmap shown;
    if (picture_.width() <= deviceRoom.width() && picture_.height() <= deviceRoom.height()) {
        int factor = std::max(1, static_cast<int>(ratio));
        while (factor > 1 && (picture_.width() * factor > deviceRoom.width() ||
                              picture_.height() * factor > deviceRoom.height())) {
            --factor;
        }
        shown = factor == 1 ? picture_
                            : picture_.scaled(picture_.size() * factor, Qt::IgnoreAspectRatio,
                                              Qt::FastTransformation);
    } else {
        shown = picture_.scaled(deviceRoom, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    shown.setDevicePixelRatio(ratio);
    return shown;
}

QList<QSize> PreparedPictureEngine::availableSizes(QIcon::Mode mode, QIcon::State state) {
    // Qt lists the picture's size for the normal mode alone, the mode it was given for.
    return derived_.availableSizes(mode, state);
}

QIconEngine* PreparedPictureEngine::clone() const {
    return new PreparedPictureEngine(picture_);
}

QString PreparedPictureEngine::key() const {
    return QStringLiteral("PreparedPictureEngine");
}

bool PreparedPictureEngine::isNull() {
    return picture_.isNull();
}

QIcon preparedPictureIcon(const QPixmap& picture) {
    return QIcon(new PreparedPictureEngine(picture));
}

} // namespace tumblin
