// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QPixmap>

namespace tumblin {

// An icon of one picture made in advance, which paints that picture as it stands. Qt's own icon
// of a pixmap builds a string key and looks the picture up in the pixmap cache on every paint;
// the notification area repaints its icon ten times a second. In the normal and active modes the
// icon is drawn and sized as Qt's own icon of the same pixmap would be; the sizes it lists and
// the other modes, which need a derived picture, are left to Qt's own icon.
//
// On a screen of more device pixels than pixels (a device pixel ratio above 1) the picture,
// pixel art, is enlarged by a whole factor by nearest neighbour, so that each of its pixels
// becomes a square of device pixels of its own colour: the largest whole factor that keeps it
// within the size it takes at a ratio of 1, so 2 at a ratio of 2 or 2.5, and 1 (the picture's
// own device pixels, a little smaller on the screen) at 1.25, 1.5 or 1.75. Only a slot too
// small for even the picture's own device pixels shrinks it, smoothly, as Qt's own icon does.
class PreparedPictureEngine final : public QIconEngine {
public:
    explicit PreparedPictureEngine(QPixmap picture);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;
    bool isNull() override;

private:
    static bool drawnAsItStands(QIcon::Mode mode);
    // The picture for a slot of `room` pixels at `ratio` device pixels to a pixel, with that
    // device pixel ratio.
    QPixmap forScreen(const QSize& room, qreal ratio);

    QPixmap picture_;
    // Qt's own icon of the picture, for the modes that derive a picture from it.
    QIcon derived_;
};

// The icon of `picture`, drawn by a PreparedPictureEngine.
[[nodiscard]] QIcon preparedPictureIcon(const QPixmap& picture);

} // namespace tumblin
