#include "prepared_picture_icon.hpp"

#include <QPainter>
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
    // QIcon::paint has already fitted `rect` to actualSize(), so the picture is drawn unscaled
    // wherever it fits.
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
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
