// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/prepared_picture_icon.hpp"
#include "tray/tray_pictures.hpp"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

using namespace tumblin;

namespace {
QImage argb(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// What `icon` paints into a transparent canvas of `canvas` pixels, in the tray's way: the whole
// canvas given, the icon centred in it. At a `ratio` above 1 the canvas has that many device
// pixels to each of its pixels, as a screen of that device pixel ratio, and the painter smooths
// what it scales, as the painters of many styles and hosts do.
QImage paintedInto(const QIcon& icon, QSize canvas, QIcon::Mode mode, qreal ratio = 1) {
    QImage image(canvas * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, ratio > 1);
    icon.paint(&painter, QRect(QPoint(0, 0), canvas), Qt::AlignCenter, mode);
    return image;
}

// Why `shown` is not `picture` enlarged `factor` times, pixel by pixel, with its top left
// corner at `at` and nothing around it; empty if it is.
QString faultOfEnlargement(const QImage& shown, const QImage& picture, int factor, QPoint at) {
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QPoint source((x - at.x()) / factor, (y - at.y()) / factor);
            const bool inside = x >= at.x() && y >= at.y() && source.x() < picture.width() &&
                                source.y() < picture.height();
            const QRgb expected = inside ? picture.pixel(source) : qRgba(0, 0, 0, 0);
            if (shown.pixel(x, y) != expected) {
                return QStringLiteral("device pixel %1,%2 is #%3, not #%4")
                    .arg(x)
                    .arg(y)
                    .arg(shown.pixel(x, y), 8, 16, QLatin1Char('0'))
                    .arg(expected, 8, 16, QLatin1Char('0'));
            }
        }
    }
    return {};
}
} // namespace

// The icon of a prepared picture against Qt's own icon of the same pixmap: both must look the
// same wherever the notification area, a StatusNotifierItem host or a style asks for them.
class PreparedPictureIconTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        picture_ = QPixmap::fromImage(trayPictures().at(5));
        QCOMPARE(picture_.size(), QSize(16, 16));
    }

    void looksLikeQtsOwnIcon_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QIcon::Mode>("mode");
        // The picture's own size, the slots of common notification areas, smaller slots that
        // shrink it, an oblong slot, and the modes drawn as they stand and derived.
        const QList<QSize> sizes{{16, 16}, {22, 22}, {24, 24}, {12, 12}, {8, 8}, {30, 20}};
        const QList<std::pair<QIcon::Mode, const char*>> modes{{QIcon::Normal, "normal"},
                                                               {QIcon::Active, "active"},
                                                               {QIcon::Disabled, "disabled"},
                                                               {QIcon::Selected, "selected"}};
        for (const QSize& size : sizes) {
            for (const auto& [mode, name] : modes) {
                QTest::addRow("%dx%d %s", size.width(), size.height(), name) << size << mode;
            }
        }
    }

    void looksLikeQtsOwnIcon() {
        QFETCH(QSize, size);
        QFETCH(QIcon::Mode, mode);
        const QIcon qts(picture_);
        const QIcon prepared = preparedPictureIcon(picture_);
        QVERIFY(!prepared.isNull());
        QCOMPARE(prepared.actualSize(size, mode), qts.actualSize(size, mode));
        QCOMPARE(argb(prepared.pixmap(size, mode)), argb(qts.pixmap(size, mode)));
        QCOMPARE(paintedInto(prepared, size, mode), paintedInto(qts, size, mode));
        QCOMPARE(prepared.availableSizes(mode), qts.availableSizes(mode));
    }

    // On a screen of more device pixels than pixels, each pixel of the picture is a square of
    // device pixels of its colour, never a blend: the largest whole factor that keeps the
    // picture within the size it has at a ratio of 1.
    void enlargesByWholeFactorsAtHighPixelRatios_data() {
        QTest::addColumn<QSize>("slot");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<int>("factor");
        QTest::newRow("16 at 2") << QSize(16, 16) << 2.0 << 2;
        QTest::newRow("22 at 2") << QSize(22, 22) << 2.0 << 2;
        QTest::newRow("24 at 3") << QSize(24, 24) << 3.0 << 3;
        QTest::newRow("16 at 2.5") << QSize(16, 16) << 2.5 << 2;
        QTest::newRow("22 at 1.5") << QSize(22, 22) << 1.5 << 1;
        QTest::newRow("16 at 1.5") << QSize(16, 16) << 1.5 << 1;
        QTest::newRow("22 at 1.25") << QSize(22, 22) << 1.25 << 1;
        QTest::newRow("24 at 1.75") << QSize(24, 24) << 1.75 << 1;
        QTest::newRow("12 at 2") << QSize(12, 12) << 2.0 << 1;
    }

    void enlargesByWholeFactorsAtHighPixelRatios() {
        QFETCH(QSize, slot);
        QFETCH(qreal, ratio);
        QFETCH(int, factor);
        const QIcon prepared = preparedPictureIcon(picture_);
        const QImage picture = argb(picture_);

        const QImage painted = paintedInto(prepared, slot, QIcon::Normal, ratio);
        const QSize room = painted.size();
        const QPoint centred((room.width() - factor * 16) / 2, (room.height() - factor * 16) / 2);
        // Centred to within a device pixel: the slot's centre may fall between two.
        QString fault = faultOfEnlargement(painted, picture, factor, centred);
        if (!fault.isEmpty()) {
            const QString besideIt =
                faultOfEnlargement(painted, picture, factor, centred + QPoint(1, 1));
            fault = besideIt.isEmpty() ? besideIt : fault;
        }
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("painted: ") + fault));

        const QPixmap pixmap = prepared.pixmap(slot, ratio);
        QCOMPARE(pixmap.size(), QSize(16, 16) * factor);
        fault = faultOfEnlargement(argb(pixmap), picture, factor, QPoint(0, 0));
        QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("pixmap: ") + fault));
    }

    // A copy of the icon, as QSystemTrayIcon keeps one, draws the same picture.
    void aCopyDrawsTheSamePicture() {
        QIcon prepared = preparedPictureIcon(picture_);
        const QIcon copy = prepared;
        prepared = QIcon();
        QCOMPARE(argb(copy.pixmap(QSize(16, 16))), argb(picture_));
    }

private:
    QPixmap picture_;
};

QTEST_MAIN(PreparedPictureIconTest)
#include "prepared_picture_icon_test.moc"
