// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/main_icon.xpm"
#include "tray/tray_icon.hpp"
#include "tray/tray_pictures.hpp"

#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWidget>

using namespace tumblin;

namespace {
QImage pictureOf(const QIcon& icon) {
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}
} // namespace

class TrayIconTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QApplication::setWindowIcon(QIcon(QPixmap(MAINICON))); }

    // The main icon until the first step, then pictures 0, 1, ..., 15 and 0 again, one a step.
    void theIconShowsTheMainIconThenTurnsThroughThePictures() {
        QWidget window;
        TrayIcon tray(&window);
        auto* icon = tray.findChild<QSystemTrayIcon*>();
        auto* animation = tray.findChild<QTimer*>();
        QVERIFY(icon != nullptr && animation != nullptr);
        QCOMPARE(icon->icon().cacheKey(), QApplication::windowIcon().cacheKey());

        // Connected after the icon's own step, so each look sees the picture that step chose.
        QList<QImage> shown;
        connect(animation, &QTimer::timeout, this, [&] { shown.append(pictureOf(icon->icon())); });
        QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 18, 10000);
        const QList<QImage> pictures = trayPictures();
        for (qsizetype step = 0; step < 18; ++step) {
            QVERIFY2(shown[step] == pictures[step % 16],
                     qPrintable(QStringLiteral("step %1").arg(step)));
        }
    }
};

QTEST_MAIN(TrayIconTest)
#include "tray_icon_test.moc"
