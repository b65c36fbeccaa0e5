// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/main_icon.xpm"

#include <QImage>
#include <QTest>
#include <set>

namespace {

constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kBlue = 0xff0000ff;
constexpr QRgb kCyan = 0xff00ffff;
constexpr QRgb kMagenta = 0xffff00ff;
constexpr QRgb kRed = 0xffff0000;

bool opaqueAt(const QImage& icon, int x, int y) {
    return x >= 0 && y >= 0 && x < icon.width() && y < icon.height() &&
           qAlpha(icon.pixel(x, y)) == 255;
}

int countIn(const QImage& icon, QRgb colour, QRect area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += opaqueAt(icon, x, y) && icon.pixel(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

} // namespace

// The globe of the main icon.
class MainIconTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        icon_ = QImage(MAINICON).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(icon_.size(), QSize(32, 32));
    }

    // A disc that fills the square: each row one run of opaque pixels, the same mirrored left
    // to right, top to bottom and across the diagonal, reaching all four edges; fully
    // transparent around it.
    void aDiscFillingTheSquare() {
        for (int y = 0; y < 32; ++y) {
            int runs = 0;
            for (int x = 0; x < 32; ++x) {
                const int alpha = qAlpha(icon_.pixel(x, y));
                QVERIFY(alpha == 0 || alpha == 255);
                const bool opaque = alpha == 255;
                runs += opaque && !opaqueAt(icon_, x - 1, y) ? 1 : 0;
                QCOMPARE(opaque, opaqueAt(icon_, 31 - x, y));
                QCOMPARE(opaque, opaqueAt(icon_, x, 31 - y));
                QCOMPARE(opaque, opaqueAt(icon_, y, x));
            }
            QCOMPARE(runs, 1);
        }
        QVERIFY(opaqueAt(icon_, 15, 0) && opaqueAt(icon_, 0, 15));
        QVERIFY(!opaqueAt(icon_, 0, 0) && !opaqueAt(icon_, 4, 1));
    }

    // A black rim one pixel wide, and no black inside it.
    void aOnePixelBlackRim() {
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                if (!opaqueAt(icon_, x, y)) {
                    continue;
                }
                const bool edge = !opaqueAt(icon_, x - 1, y) || !opaqueAt(icon_, x + 1, y) ||
                                  !opaqueAt(icon_, x, y - 1) || !opaqueAt(icon_, x, y + 1);
                QVERIFY2((icon_.pixel(x, y) == kBlack) == edge,
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
            }
        }
    }

    // Cyan sea, blue Americas (the north across the middle, the south at the lower right),
    // magenta land across the top and along the right edge, red Central America and specks.
    void theGlobe() {
        const std::set<QRgb> allowed{kBlack, kBlue, kCyan, kMagenta, kRed};
        const QRect all(0, 0, 32, 32);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                if (opaqueAt(icon_, x, y)) {
                    QVERIFY(allowed.count(icon_.pixel(x, y)) == 1);
                }
            }
        }
        const int cyan = countIn(icon_, kCyan, all);
        QVERIFY(cyan > countIn(icon_, kBlue, all) && cyan > countIn(icon_, kMagenta, all));
        QVERIFY(countIn(icon_, kBlue, QRect(2, 10, 14, 6)) > 60);
        QVERIFY(countIn(icon_, kBlue, QRect(18, 22, 8, 6)) > 20);
        QVERIFY(countIn(icon_, kMagenta, QRect(8, 1, 16, 4)) > 30);
        QVERIFY(countIn(icon_, kMagenta, QRect(26, 8, 5, 16)) > 50);
        QVERIFY(countIn(icon_, kRed, QRect(10, 17, 8, 6)) > 5);
        QVERIFY(countIn(icon_, kRed, QRect(0, 10, 8, 16)) > 0);
        QVERIFY(countIn(icon_, kRed, QRect(24, 10, 8, 18)) > 0);
    }

private:
    QImage icon_;
};

QTEST_GUILESS_MAIN(MainIconTest)
#include "main_icon_test.moc"
