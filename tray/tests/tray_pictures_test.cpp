// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/tray_pictures.hpp"

#include <QTest>
#include <map>

using namespace tumblin;

namespace {

// The ball as it must look, written out independently of the drawing code: the opaque columns
// of each row, first and last.
constexpr std::pair<int, int> kExpectedRows[16] = {
    {4, 10}, {3, 12}, {2, 13}, {1, 14}, {0, 14}, {0, 14}, {0, 15}, {0, 15},
    {0, 15}, {0, 15}, {0, 14}, {1, 14}, {1, 13}, {2, 12}, {3, 11}, {6, 9},
};
// How far the surface moves right from picture n to the next (the last: back to picture 0).
constexpr int kExpectedStep[16] = {4, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2};

bool opaqueAt(const QImage& picture, int x, int y) {
    return qAlpha(picture.pixel(x, y)) == 255;
}

// The 16 basic colours of the standard palette, by name.
const std::map<QRgb, const char*>& basicColours() {
    static const std::map<QRgb, const char*> colours{
        {qRgb(0, 0, 0), "black"},        {qRgb(128, 0, 0), "maroon"},
        {qRgb(0, 128, 0), "green"},      {qRgb(128, 128, 0), "olive"},
        {qRgb(0, 0, 128), "navy"},       {qRgb(128, 0, 128), "purple"},
        {qRgb(0, 128, 128), "teal"},     {qRgb(128, 128, 128), "grey"},
        {qRgb(192, 192, 192), "silver"}, {qRgb(255, 0, 0), "red"},
        {qRgb(0, 255, 0), "lime"},       {qRgb(255, 255, 0), "yellow"},
        {qRgb(0, 0, 255), "blue"},       {qRgb(255, 0, 255), "magenta"},
        {qRgb(0, 255, 255), "cyan"},     {qRgb(255, 255, 255), "white"},
    };
    return colours;
}

} // namespace

class TrayPicturesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        pictures_ = trayPictures();
        QCOMPARE(pictures_.size(), 16);
    }

    void everyPictureIsTheBallOf203Pixels_data() {
        QTest::addColumn<int>("n");
        for (int n = 0; n < 16; ++n) {
            QTest::addRow("picture %d", n) << n;
        }
    }
    void everyPictureIsTheBallOf203Pixels() {
        QFETCH(int, n);
        const QImage& picture = pictures_[n];
        QCOMPARE(picture.size(), QSize(16, 16));
        int opaque = 0;
        for (int y = 0; y < 16; ++y) {
            const auto [first, last] = kExpectedRows[y];
            for (int x = 0; x < 16; ++x) {
                const int alpha = qAlpha(picture.pixel(x, y));
                const bool inside = x >= first && x <= last;
                // Nothing half transparent: the mask alone decides.
                QVERIFY2(alpha == (inside ? 255 : 0),
                         qPrintable(QStringLiteral("(%1, %2) alpha %3").arg(x).arg(y).arg(alpha)));
                opaque += inside ? 1 : 0;
            }
        }
        QCOMPARE(opaque, 203);
    }

    void theSurfaceMovesRightByTheStatedSteps_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("step");
        for (int n = 0; n < 16; ++n) {
            QTest::addRow("%d to %d", n, (n + 1) % 16) << n << kExpectedStep[n];
        }
    }
    // Every pixel of the next picture that was inside the ball `step` columns to its left shows
    // what that pixel showed: the whole pattern has moved right by `step`, nothing else changed.
    void theSurfaceMovesRightByTheStatedSteps() {
        QFETCH(int, from);
        QFETCH(int, step);
        const QImage& before = pictures_[from];
        const QImage& after = pictures_[(from + 1) % 16];
        int compared = 0;
        for (int y = 0; y < 16; ++y) {
            for (int x = step; x < 16; ++x) {
                if (!opaqueAt(after, x, y) || !opaqueAt(before, x - step, y)) {
                    continue;
                }
                QVERIFY2(after.pixel(x, y) == before.pixel(x - step, y),
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
                ++compared;
            }
        }
        QVERIFY(compared > 100);
        // A smaller or larger shift does not fit: the step is the pattern's own movement.
        for (const int other : {step - 1, step + 1}) {
            if (other < 1) {
                continue;
            }
            int same = 0;
            int total = 0;
            for (int y = 0; y < 16; ++y) {
                for (int x = other; x < 16; ++x) {
                    if (opaqueAt(after, x, y) && opaqueAt(before, x - other, y)) {
                        ++total;
                        same += after.pixel(x, y) == before.pixel(x - other, y) ? 1 : 0;
                    }
                }
            }
            QVERIFY2(same * 10 < total * 7,
                     qPrintable(
                         QStringLiteral("shift %1 fits %2 of %3").arg(other).arg(same).arg(total)));
        }
    }

    // The pictures use the 16 basic colours in about the shares of a speckled blue and black
    // ball with white, red and a little of the bright colours.
    void coloursInTheirShares() {
        std::map<QString, int> count;
        int total = 0;
        for (const QImage& picture : pictures_) {
            for (int y = 0; y < 16; ++y) {
                for (int x = 0; x < 16; ++x) {
                    if (!opaqueAt(picture, x, y)) {
                        continue;
                    }
                    const auto colour = basicColours().find(picture.pixel(x, y));
                    QVERIFY2(colour != basicColours().end(),
                             qPrintable(QString::number(picture.pixel(x, y), 16)));
                    ++count[QString::fromLatin1(colour->second)];
                    ++total;
                }
            }
        }
        const auto share = [&](const char* name) {
            return 100.0 * count[QString::fromLatin1(name)] / total;
        };
        const struct {
            const char* name;
            double least;
            double most;
        } expected[] = {
            {"blue", 25, 35},   {"black", 25, 35}, {"white", 7, 13},    {"red", 6, 12},
            {"yellow", 2.5, 6}, {"lime", 2.5, 6},  {"magenta", 2.5, 6}, {"cyan", 2.5, 6},
        };
        for (const auto& colour : expected) {
            QVERIFY2(
                share(colour.name) >= colour.least && share(colour.name) <= colour.most,
                qPrintable(QStringLiteral("%1: %2 %").arg(colour.name).arg(share(colour.name))));
        }
        double fewOthers = 0;
        for (const char* name : {"navy", "maroon", "olive", "purple", "grey"}) {
            QVERIFY2(count[QString::fromLatin1(name)] > 0, name);
            fewOthers += share(name);
        }
        QVERIFY2(fewOthers <= 8, qPrintable(QString::number(fewOthers)));
    }

private:
    QList<QImage> pictures_;
};

QTEST_GUILESS_MAIN(TrayPicturesTest)
#include "tray_pictures_test.moc"
