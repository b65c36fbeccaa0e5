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
class PreparedPictureEngine final : public QIconEngine {
public:
    explicit PreparedPictureEngine(QPixmap picture);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;
    bool isNull() override;

private:
    static bool drawnAsItStands(QIcon::Mode mode);

    QPixmap picture_;
    // Qt's own icon of the picture, for the modes that derive a picture from it.
    QIcon derived_;
};

// The icon of `picture`, drawn by a PreparedPictureEngine.
[[nodiscard]] QIcon preparedPictureIcon(const QPixmap& picture);

} // namespace tumblin
