// SPDX-License-Identifier: GPL-3.0-or-later
// The icon as a StatusNotifierItem, read over a private session bus as a host reads it, and its
// registration with a stand-in watcher that comes, goes and comes back.
#include "tray/status_notifier_item.hpp"
#include "tray/status_notifier_pixmap.hpp"
#include "tray/tray_pictures.hpp"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

using namespace tumblin;

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");

// A StatusNotifierWatcher on a connection of its own, as a bar's would be.
class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    // The result of claiming the name is kept rather than checked here, so a test can fail on
    // started() if another owner holds the name.
    Watcher(const QString& connectionName, bool hostRegistered)
        : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)),
          hostRegistered_(hostRegistered) {
        // Exported before the name is claimed: an item may call as soon as it sees the name, and
        // would otherwise find no object at the path.
        bus_.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                            QDBusConnection::ExportAllContents);
        started_ = bus_.registerService(kWatcherService);
    }
    ~Watcher() override {
        // The name goes first, which is what the item can notice; the connection is closed last
        // because both calls before it need it.
        bus_.unregisterService(kWatcherService);
        bus_.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(bus_.name());
    }
    [[nodiscard]] bool started() const { return started_; }
    [[nodiscard]] bool isStatusNotifierHostRegistered() const { return hostRegistered_; }
    [[nodiscard]] QStringList registeredStatusNotifierItems() const { return items; }
    [[nodiscard]] static int protocolVersion() { return 0; }
    // The flag changes before the signal goes out, so an item that answers the signal by reading
    // the property gets true.
    void hostArrives() {
        hostRegistered_ = true;
        emit StatusNotifierHostRegistered();
    }

    QStringList items;

public slots:
    // Names are kept in order of arrival and repeats are not merged, so a list equal to one name
    // means exactly one registration had come by then.
    void RegisterStatusNotifierItem(const QString& service) { items.append(service); }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierHostRegistered();

private:
    QDBusConnection bus_;
    bool hostRegistered_;
    bool started_ = false;
};

// Counts the item's NewIcon signals as a host receives them.
class NewIconCounter : public QObject {
    Q_OBJECT
public:
    int count = 0;
public slots:
    void newIcon() { ++count; }
};

} // namespace

class StatusNotifierItemTest : public QObject {
    Q_OBJECT
    // A host's connection, apart from the item's.
    QDBusConnection host_{
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("host"))};

    QDBusMessage answer(QDBusMessage call) { return answer(host_, std::move(call)); }
    static QDBusMessage answer(QDBusConnection& peer, QDBusMessage call) {
        QDBusPendingCall pending = peer.asyncCall(call);
        if (!QTest::qWaitFor([&] { return pending.isFinished(); }, 5000)) {
            return {};
        }
        return pending.reply();
    }
    QDBusMessage callItem(const StatusNotifierItem& item, const QString& interface,
                          const QString& method, const QVariantList& arguments) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            item.serviceName(), QStringLiteral("/StatusNotifierItem"), interface, method);
        call.setArguments(arguments);
        return answer(call);
    }
    QVariant property(const StatusNotifierItem& item, const QString& name) {
        const QDBusMessage reply = callItem(item, QStringLiteral("org.freedesktop.DBus.Properties"),
                                            QStringLiteral("Get"), {kItemInterface, name});
        if (reply.type() != QDBusMessage::ReplyMessage) {
            return {};
        }
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }
    // Every property at once, as the hosts read them after each new picture.
    QVariantMap allProperties(const StatusNotifierItem& item) {
        const QDBusMessage reply = callItem(item, QStringLiteral("org.freedesktop.DBus.Properties"),
                                            QStringLiteral("GetAll"), {kItemInterface});
        if (reply.type() != QDBusMessage::ReplyMessage) {
            return {};
        }
        return qdbus_cast<QVariantMap>(reply.arguments().value(0));
    }
    // A picture's pixels as the item hands them over: ARGB, each value in network byte order.
    static QByteArray argbOf(const QImage& picture) {
        QByteArray argb;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb pixel = picture.pixel(x, y);
                argb.append(char(qAlpha(pixel))).append(char(qRed(pixel)));
                argb.append(char(qGreen(pixel))).append(char(qBlue(pixel)));
            }
        }
        return argb;
    }
    StatusNotifierPixmaps pixmapsOf(const StatusNotifierItem& item) {
        StatusNotifierPixmaps pixmaps;
        property(item, QStringLiteral("IconPixmap")).value<QDBusArgument>() >> pixmaps;
        return pixmaps;
    }

private slots:
    void initTestCase() {
        QVERIFY2(host_.isConnected(), "no private session bus");
        // The tests put up watchers of their own under this name, and one of them starts from a
        // bus without any, so a foreign watcher would spoil both.
        QVERIFY(!host_.interface()->isServiceRegistered(kWatcherService).value());
        registerStatusNotifierTypes();
    }

    // What a host reads: an active application icon "tumblin" with no title, no tooltip and no
    // menu, whose picture is the one shown, in ARGB with each value in network byte order. The
    // answer holds nothing else: a host reads an absent property as empty, and each one more is
    // the host's work at every new picture.
    void aHostReadsAnIconWithNoTitleTooltipOrMenu() {
        const QList<QImage> pictures = trayPictures();
        QImage first(2, 1, QImage::Format_ARGB32);
        first.setPixel(0, 0, qRgba(0x11, 0x22, 0x33, 0x44));
        first.setPixel(1, 0, qRgba(0xAA, 0xBB, 0xCC, 0xFF));
        StatusNotifierItem item(first, pictures, QDBusConnection::sessionBus());

        QCOMPARE(property(item, QStringLiteral("Id")).toString(), QStringLiteral("tumblin"));
        QCOMPARE(property(item, QStringLiteral("Category")).toString(),
                 QStringLiteral("ApplicationStatus"));
        QCOMPARE(property(item, QStringLiteral("Status")).toString(), QStringLiteral("Active"));
        const QVariant title = property(item, QStringLiteral("Title"));
        QVERIFY(title.isValid());
        QCOMPARE(title.toString(), QString());
        QStringList names = allProperties(item).keys();
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("Category"), QStringLiteral("IconPixmap"),
                                     QStringLiteral("Id"), QStringLiteral("Status"),
                                     QStringLiteral("Title")}));
        // No menu is no Menu property: its "/NO_DBUSMENU" makes hosts warn.
        for (const char* absent : {"Menu", "ToolTip", "ItemIsMenu", "IconName"}) {
            const QDBusMessage reply =
                callItem(item, QStringLiteral("org.freedesktop.DBus.Properties"),
                         QStringLiteral("Get"), {kItemInterface, QString::fromLatin1(absent)});
            QVERIFY2(reply.type() == QDBusMessage::ErrorMessage, absent);
            QCOMPARE(reply.errorName(),
                     QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"));
        }
        // Another interface's properties are none; they cannot be set.
        const QDBusMessage other =
            callItem(item, QStringLiteral("org.freedesktop.DBus.Properties"),
                     QStringLiteral("GetAll"), {QStringLiteral("org.example.Other")});
        QVERIFY(other.type() == QDBusMessage::ReplyMessage);
        QVERIFY(qdbus_cast<QVariantMap>(other.arguments().value(0)).isEmpty());
        QCOMPARE(callItem(item, QStringLiteral("org.freedesktop.DBus.Properties"),
                          QStringLiteral("Set"),
                          {kItemInterface, QStringLiteral("Id"),
                           QVariant::fromValue(QDBusVariant(QStringLiteral("x")))})
                     .errorName(),
                 QStringLiteral("org.freedesktop.DBus.Error.PropertyReadOnly"));

        StatusNotifierPixmaps shown = pixmapsOf(item);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].width, 2);
        QCOMPARE(shown[0].height, 1);
        QCOMPARE(shown[0].argb, QByteArray::fromHex("44112233FFAABBCC"));

        for (const qsizetype index : {qsizetype{0}, qsizetype{7}, qsizetype{15}}) {
            item.showPicture(index);
            shown = pixmapsOf(item);
            QCOMPARE(shown.size(), 1);
            const QImage& picture = pictures[index];
            QCOMPARE(shown[0].width, picture.width());
            QCOMPARE(shown[0].height, picture.height());
            QByteArray expected;
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    const QRgb pixel = picture.pixel(x, y);
                    expected.append(char(qAlpha(pixel))).append(char(qRed(pixel)));
                    expected.append(char(qGreen(pixel))).append(char(qBlue(pixel)));
                }
            }
            QVERIFY2(shown[0].argb == expected,
                     qPrintable(QStringLiteral("picture %1").arg(index)));
        }
    }

    // The host's reads and requests are answered while the GUI thread does something else
    // (here: waits for the answer itself, without an event loop); the activation reaches the
    // GUI thread once it is free.
    void answersWhileTheGuiThreadIsBusy() {
        StatusNotifierItem item(QImage(), trayPictures(), QDBusConnection::sessionBus());
        QSignalSpy activated(&item, &StatusNotifierItem::activated);
        const auto blockingCall = [&](const QString& interface, const QString& method,
                                      const QVariantList& arguments) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                item.serviceName(), QStringLiteral("/StatusNotifierItem"), interface, method);
            call.setArguments(arguments);
            return host_.call(call, QDBus::Block, 3000);
        };
        const QDBusMessage all = blockingCall(QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("GetAll"), {kItemInterface});
        QVERIFY2(all.type() == QDBusMessage::ReplyMessage, qPrintable(all.errorMessage()));
        QVERIFY(qdbus_cast<QVariantMap>(all.arguments().value(0)).contains(QStringLiteral("Id")));
        const QDBusMessage activation =
            blockingCall(kItemInterface, QStringLiteral("Activate"), {1, 2});
        QVERIFY2(activation.type() == QDBusMessage::ReplyMessage,
                 qPrintable(activation.errorMessage()));
        QCOMPARE(activated.count(), 0);
        QTRY_COMPARE(activated.count(), 1);
    }

    // While a host shows it, the item shows the new pictures itself, one NewIcon each, while
    // the GUI thread sleeps; the animation it gives back has moved on by one picture for each
    // NewIcon, goes on from where it was handed over, and ends with the picture the host reads.
    // Nothing more is announced once it has been taken back.
    void animatesItselfWhileTheGuiThreadSleeps() {
        const QList<QImage> pictures = trayPictures();
        Watcher watcher(QStringLiteral("watcher4"), true);
        QVERIFY(watcher.started());
        StatusNotifierItem item(QImage(), pictures, QDBusConnection::sessionBus());
        QTRY_VERIFY(item.hosted());
        NewIconCounter newIcons;
        QVERIFY(host_.connect(item.serviceName(), QStringLiteral("/StatusNotifierItem"),
                              kItemInterface, QStringLiteral("NewIcon"), &newIcons,
                              SLOT(newIcon())));
        TrayAnimation order(static_cast<int>(pictures.size()));
        for (int i = 0; i < 5; ++i) {
            order.advance();
        }
        item.animate(order);
        std::this_thread::sleep_for(std::chrono::milliseconds(650));
        QCOMPARE(newIcons.count, 0);
        const TrayAnimation left = item.stopAnimating();
        QTest::qWait(300);
        QVERIFY2(newIcons.count >= 4, qPrintable(QString::number(newIcons.count)));
        QCOMPARE(left.shown(), (4 + newIcons.count) % static_cast<int>(pictures.size()));
        StatusNotifierPixmaps shown = pixmapsOf(item);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].argb, argbOf(pictures[left.shown()]));
        const int announced = newIcons.count;
        QTest::qWait(300);
        QCOMPARE(newIcons.count, announced);
    }

    // Activate is the click that restores; the context menu request, the secondary activation
    // and scrolling are answered and do nothing.
    void onlyActivateActs() {
        StatusNotifierItem item(QImage(), trayPictures(), QDBusConnection::sessionBus());
        QSignalSpy activated(&item, &StatusNotifierItem::activated);
        const struct {
            const char* method;
            QVariantList arguments;
            int activations;
        } cases[] = {
            {"ContextMenu", {10, 20}, 0},
            {"SecondaryActivate", {10, 20}, 0},
            {"Scroll", {120, QStringLiteral("vertical")}, 0},
            {"Activate", {10, 20}, 1},
        };
        for (const auto& request : cases) {
            const QDBusMessage reply = callItem(
                item, kItemInterface, QString::fromLatin1(request.method), request.arguments);
            QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, request.method);
            // Answered on the bus's thread; the GUI thread hears of it after.
            QTRY_COMPARE(activated.count(), request.activations);
        }
        QTest::qWait(100);
        QCOMPARE(activated.count(), 1);
    }

    // The token a host hands over before its Activate goes with that activation, once; a later
    // activation without one has none; a string that cannot be a token is not passed on, and
    // drops the one given before; nor is one that another peer handed over, which is dropped.
    void anActivationCarriesTheTokenHandedOverForIt() {
        StatusNotifierItem item(QImage(), trayPictures(), QDBusConnection::sessionBus());
        QSignalSpy activated(&item, &StatusNotifierItem::activated);
        QDBusConnection other =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("other"));
        QVERIFY(other.isConnected());
        const QString tooLong(1025, QLatin1Char('k'));
        const struct {
            const char* what;
            QStringList provided;
            QString carried;
            bool byOtherPeer = false;
        } cases[] = {
            {"a token", {QStringLiteral("kwin-7")}, QStringLiteral("kwin-7")},
            {"none", {}, {}},
            {"the last of two",
             {QStringLiteral("kwin-7"), QStringLiteral("kwin-8")},
             QStringLiteral("kwin-8")},
            {"one with a line break", {QStringLiteral("kwin-7"), QStringLiteral("kwin\n8")}, {}},
            {"one with a blank", {QStringLiteral("kwin 8")}, {}},
            {"one too long", {tooLong}, {}},
            {"the longest", {tooLong.left(1024)}, tooLong.left(1024)},
            {"an empty one", {QStringLiteral("kwin-7"), QString()}, {}},
            {"another peer's", {QStringLiteral("kwin-9")}, {}, true},
            {"none after another peer's", {}, {}},
        };
        for (const auto& c : cases) {
            for (const QString& token : c.provided) {
                QDBusMessage call = QDBusMessage::createMethodCall(
                    item.serviceName(), QStringLiteral("/StatusNotifierItem"), kItemInterface,
                    QStringLiteral("ProvideXdgActivationToken"));
                call.setArguments({token});
                const QDBusMessage reply = answer(c.byOtherPeer ? other : host_, call);
                QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, c.what);
            }
            activated.clear();
            QVERIFY2(callItem(item, kItemInterface, QStringLiteral("Activate"), {10, 20}).type() ==
                         QDBusMessage::ReplyMessage,
                     c.what);
            QTRY_COMPARE(activated.count(), 1);
            QVERIFY2(activated[0][0].toString() == c.carried, c.what);
        }
    }

    // No watcher at start; one that comes later gets the item, and tells it of its host; when
    // it goes the item is hosted no more; a new one gets it again. New pictures are announced
    // while a watcher has the item.
    void registersWithEachWatcherThatComes() {
        StatusNotifierItem item(QImage(), trayPictures(), QDBusConnection::sessionBus());
        QSignalSpy changed(&item, &StatusNotifierItem::stateChanged);
        QVERIFY(!item.watcherOnBus());
        QVERIFY(!item.hosted());
        NewIconCounter newIcons;
        // Subscribed before the first picture change, so that an announcement made without a
        // watcher would be counted.
        QVERIFY(host_.connect(item.serviceName(), QStringLiteral("/StatusNotifierItem"),
                              kItemInterface, QStringLiteral("NewIcon"), &newIcons,
                              SLOT(newIcon())));
        item.showPicture(0);
        // An absence cannot be waited for, so a stray signal gets 100 ms to arrive.
        QTest::qWait(100);
        QCOMPARE(newIcons.count, 0);

        // Starting without a host separates the two states: watcherOnBus() must become true while
        // hosted() stays false.
        auto watcher = std::make_unique<Watcher>(QStringLiteral("watcher1"), false);
        QVERIFY(watcher->started());
        QTRY_COMPARE(watcher->items, QStringList{item.serviceName()});
        QTRY_VERIFY(item.watcherOnBus());
        // Gives the item time to ask the watcher about its host, so that the check does not pass
        // merely because no answer has come yet.
        QTest::qWait(100);
        QVERIFY2(!item.hosted(), "hosted by a watcher that reports no host");
        watcher->hostArrives();
        QTRY_VERIFY(item.hosted());
        item.showPicture(1);
        // Going from 0 to 1 also shows that picture 0, set while no watcher was there, was not
        // announced afterwards.
        QTRY_COMPARE(newIcons.count, 1);

        watcher.reset();
        QTRY_VERIFY(!item.watcherOnBus());
        // Checked without a retry: hosted() must already be false once the item knows that the
        // watcher has gone.
        QVERIFY(!item.hosted());
        item.showPicture(2);
        QTest::qWait(100);
        QCOMPARE(newIcons.count, 1);

        // The new object starts with an empty list, so the name found in it comes from a second
        // registration. Its host is there from the start, so no host signal is sent and the item
        // has to read the property.
        watcher = std::make_unique<Watcher>(QStringLiteral("watcher2"), true);
        QVERIFY(watcher->started());
        QTRY_COMPARE(watcher->items, QStringList{item.serviceName()});
        QTRY_VERIFY(item.hosted());
        item.showPicture(3);
        QTRY_COMPARE(newIcons.count, 2);
        // Four changes are certain: the first watcher comes, its host arrives, the watcher goes,
        // and the second comes. More signals are allowed, since coming and being hosted may be
        // reported separately.
        QVERIFY(changed.count() >= 4);
    }

    // A watcher that is there at start gets the item at once.
    void registersWithTheWatcherThereAtStart() {
        Watcher watcher(QStringLiteral("watcher3"), true);
        QVERIFY(watcher.started());
        QTRY_VERIFY(host_.interface()->isServiceRegistered(kWatcherService).value());
        StatusNotifierItem item(QImage(), trayPictures(), QDBusConnection::sessionBus());
        // No retry here: the constructor itself must find a watcher that is already on the bus,
        // without waiting for a later event.
        QVERIFY(item.watcherOnBus());
        QTRY_COMPARE(watcher.items, QStringList{item.serviceName()});
        QTRY_VERIFY(item.hosted());
    }
};

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Created after the application object, because its host connection opens during construction
    // and Qt's D-Bus delivery relies on the application.
    StatusNotifierItemTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "status_notifier_item_test.moc"
