// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "timer/tray_animation.hpp"
#include "tray/tray_frame_pump.hpp"

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <array>
#include <cstdint>
#include <memory>

struct xcb_connection_t;

namespace tumblin {

// The icon as a small window of our own embedded in an X11 system tray (the freedesktop System
// Tray Protocol with XEmbed), made on Qt's own xcb connection. Its pictures are uploaded once to
// the X server as pixmaps with their masks; showing the next picture is one CopyArea and a
// flush, where Qt's QSystemTrayIcon repaints a widget through its backing store (about twenty
// times the work, ten times a second).
//
// It docks with the tray of its screen when made and again whenever a new tray announces itself
// (the MANAGER message on the root window), leaves a tray that goes away, redraws on Expose, and
// reports a double click of the left button by the platform's interval and distance. Where the
// tray names an ARGB visual, the window uses it and its pictures carry their alpha; otherwise
// the window takes the tray's background and draws through a one-bit mask. On a screen of more
// device pixels than pixels the pictures are enlarged by the largest whole factor that fits the
// window, by nearest neighbour.
//
// While a tray shows it, the icon shows the animation's new pictures itself, from a thread of
// its own (TrayFramePump): a new picture then wakes neither the GUI thread nor its event loop.
// The thread's requests go on Qt's connection, as those of a GL driver's render thread do
// (libxcb serialises requests from any thread); the GUI thread pauses the thread while it
// draws or changes the pictures, and stops it before the window, its GC or its pictures go
// away.
class XEmbedTrayIcon final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // The icon on Qt's xcb connection, not yet shown, or nullptr where the platform is not xcb or
    // the X server keeps its images in a layout this code does not write. `firstPicture` shows
    // until the first showPicture(); `pictures` are the animation's, in the order of `order`,
    // which the icon advances itself while it animates itself (animatesItself()).
    static XEmbedTrayIcon* create(const QImage& firstPicture, const QList<QImage>& pictures,
                                  TrayAnimation& order, QObject* parent = nullptr);
    ~XEmbedTrayIcon() override;

    // Shows picture `index` of the animation, -1 for the first picture; nothing while the icon
    // animates itself.
    void showPicture(qsizetype index);
    // Whether the icon's own thread shows the new pictures now; the animation is then the
    // thread's. animatesItselfChanged() tells when this changes.
    [[nodiscard]] bool animatesItself() const { return pump_.running(); }
    // The icon's thread, for measuring its step.
    [[nodiscard]] TrayFramePump& framePump() { return pump_; }
    // Docks with the tray (or waits for one), or leaves it.
    void setShown(bool shown);
    [[nodiscard]] bool shown() const { return shown_; }
    // Whether a tray holds the icon and shows it now.
    [[nodiscard]] bool embedded() const;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // A double click of the left button on the icon.
    void doubleClicked();
    // animatesItself() changed; emitted after the thread started, or after it ended.
    void animatesItselfChanged(bool itself);

private:
    struct Atoms;
    struct Uploaded;

    XEmbedTrayIcon(xcb_connection_t* connection, int screenNumber, const QImage& firstPicture,
                   const QList<QImage>& pictures, TrayAnimation& order, QObject* parent);
    // Starts or stops the icon's thread to match whether a tray shows the icon.
    void updateAnimation();
    // Stops the icon's thread before the GUI thread changes what it draws with.
    void stopAnimation();
    void watchRoot();
    void dock();
    void undock();
    void createWindow(std::uint32_t visual, std::uint8_t depth);
    void uploadPictures();
    void releasePictures();
    void draw();
    void pressed(std::uint8_t button, int x, int y, std::uint32_t time);

    xcb_connection_t* const connection_;
    const int screenNumber_;
    std::uint32_t root_ = 0;
    std::uint32_t rootVisual_ = 0;
    std::uint8_t rootDepth_ = 0;
    std::unique_ptr<Atoms> atoms_;
    // The pictures as given; index 0 is the first picture, 1 to N the animation's.
    QList<QImage> sources_;

    bool shown_ = false;
    std::uint32_t manager_ = 0;
    std::uint32_t window_ = 0;
    std::uint32_t colormap_ = 0;
    std::uint32_t gc_ = 0;
    std::uint8_t depth_ = 0;
    bool argb_ = false;
    bool reparented_ = false;
    bool mapped_ = false;
    QSize windowSize_;
    std::unique_ptr<Uploaded> uploaded_;
    // Index into sources_ of the picture shown, and the mask the GC clips to now; while the
    // icon's thread runs, these, the GC and the pictures are used only with it paused.
    qsizetype current_ = 0;
    std::uint32_t clipMask_ = 0;

    TrayAnimation& order_;
    SteadyFrameClock frameClock_;
    TrayFramePump pump_;

    // The last left press, for the double click.
    std::uint32_t lastPressTime_ = 0;
    int lastPressX_ = 0;
    int lastPressY_ = 0;
    bool pressPending_ = false;
};

} // namespace tumblin
