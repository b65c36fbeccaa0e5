#include "prepared_picture_icon.hpp"
#include "tray_pictures.hpp"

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
// canvas given, the icon centred in it.
QImage paintedInto(const QIcon& icon, QSize canvas, QIcon::Mode mode) {
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(QPoint(0, 0), canvas), Qt::AlignCenter, mode);
    return image;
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
