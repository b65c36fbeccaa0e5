// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/xembed_tray_icon.hpp"

#include "x11/qt_xcb_connection.hpp"
#include "x11/xcb_images.hpp"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleHints>
#include <QSysInfo>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <xcb/xcb.h>

namespace tumblin {

namespace {

// The freedesktop System Tray Protocol's opcode to dock a window, and XEmbed's flag that the
// embedder is to map it.
constexpr std::uint32_t kSystemTrayRequestDock = 0;
constexpr std::uint32_t kXEmbedVersion = 0;
constexpr std::uint32_t kXEmbedMapped = 1;
// The picture of the ball, 16 pixels square; the size Qt's own tray window starts with.
constexpr int kPictureSide = 16;
constexpr int kInitialSide = 22;
constexpr int kMaskThreshold = 128;

// Sends the request without waiting, so that several can be under way before atomOf() reads the
// replies. The 0 asks the server to create a missing atom, so the tray's names have atoms even
// before a tray has run.
xcb_intern_atom_cookie_t askAtom(xcb_connection_t* connection, const char* name) {
    return xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
}

xcb_atom_t atomOf(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// The screen number that DISPLAY names (":0.1" is screen 1), as xcb_connect reads it.
int screenOfDisplay() {
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    // The search for the dot starts at the last colon, so dots in a host name do not count:
    // "my.host:0.1" has its colon at 7 and the dot at 9, which gives 1, while "my.host:0" has no
    // dot after the colon and gives 0.
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (dot < 0) {
        return 0;
    }
    bool ok = false;
    const int number = display.mid(dot + 1).toInt(&ok);
    return ok ? number : 0;
}

xcb_screen_t* screenNumber(xcb_connection_t* connection, int number) {
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; it.rem > 0; ++i, xcb_screen_next(&it)) {
        if (i == number) {
            return it.data;
        }
    }
    return nullptr;
}

// The depth of `visual` on `screen` when it is a true-colour visual with 8 bits per channel in
// the order Qt's 32-bit images have them, else 0.
std::uint8_t depthOfRgbVisual(xcb_screen_t* screen, xcb_visualid_t visual) {
    for (xcb_depth_iterator_t depths = xcb_screen_allowed_depths_iterator(screen); depths.rem > 0;
         xcb_depth_next(&depths)) {
        for (xcb_visualtype_iterator_t visuals = xcb_depth_visuals_iterator(depths.data);
             visuals.rem > 0; xcb_visualtype_next(&visuals)) {
            const xcb_visualtype_t& type = *visuals.data;
            if (type.visual_id == visual) {
                const bool rgb = type._class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                                 type.red_mask == 0xff0000 && type.green_mask == 0xff00 &&
                                 type.blue_mask == 0xff;
                // The first match settles it. The same channel masks can occur at depth 24 and at
                // depth 32, which is why the callers compare the depth returned: 24 for the root
                // window's visual, 32 for pictures with alpha.
                return rgb ? depths.data->depth : 0;
            }
        }
    }
    return 0;
}

// The one-bit mask of `picture`: 1 where it is at least half opaque.
QImage maskOf(const QImage& picture) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QImage mask(argb.size(), QSysInfo::ByteOrder == QSysInfo::LittleEndian ? QImage::Format_MonoLSB
                                                                           : QImage::Format_Mono);
    mask.fill(0);
    for (int y = 0; y < argb.height(); ++y) {
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(argb.pixel(x, y)) >= kMaskThreshold) {
                mask.setPixel(x, y, 1);
            }
        }
    }
    return mask;
}

} // namespace

struct XEmbedTrayIcon::Atoms {
    xcb_atom_t trayManager = XCB_ATOM_NONE;
    xcb_atom_t opcode = XCB_ATOM_NONE;
    xcb_atom_t visual = XCB_ATOM_NONE;
    xcb_atom_t manager = XCB_ATOM_NONE;
    xcb_atom_t xembedInfo = XCB_ATOM_NONE;
    xcb_atom_t pid = XCB_ATOM_NONE;
};

// The pictures on the server, for the window's size and depth now.
struct XEmbedTrayIcon::Uploaded {
    // One entry of sources_, at the same index. x and y say where it goes in the window and stay 0
    // for an ARGB window, whose images cover it whole. The mask is owned by Uploaded::masks, once
    // for each different outline, and may be shared by several entries.
    struct Picture {
        xcb_pixmap_t pixmap = 0;
        // 0 with an ARGB window, whose pictures carry their alpha.
        xcb_pixmap_t mask = 0;
        std::int16_t x = 0;
        std::int16_t y = 0;
        std::uint16_t width = 0;
        std::uint16_t height = 0;
    };
    std::vector<Picture> pictures;
    std::vector<xcb_pixmap_t> masks;
};

// Gives null where the icon cannot be shown this way, so that the constructor can take the screen
// and its visual for granted. Depth 24 is asked about for the pictures in a window like the
// root's, depth 1 for their one-bit masks.
XEmbedTrayIcon* XEmbedTrayIcon::create(const QImage& firstPicture, const QList<QImage>& pictures,
                                       TrayAnimation& order, QObject* parent) {
    xcb_connection_t* connection = qtXcbConnection();
    if (connection == nullptr) {
        return nullptr;
    }
    const int number = screenOfDisplay();
    xcb_screen_t* screen = screenNumber(connection, number);
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (screen == nullptr || screen->root_depth != 24 ||
        depthOfRgbVisual(screen, screen->root_visual) != 24 || !serverTakesImagesOf(setup, 24) ||
        !serverTakesImagesOf(setup, 1)) {
        return nullptr;
    }
    return new XEmbedTrayIcon(connection, number, firstPicture, pictures, order, parent);
}

XEmbedTrayIcon::XEmbedTrayIcon(xcb_connection_t* connection, int screenNumber,
                               const QImage& firstPicture, const QList<QImage>& pictures,
                               TrayAnimation& order, QObject* parent)
    : QObject(parent), connection_(connection), screenNumber_(screenNumber),
      atoms_(std::make_unique<Atoms>()), order_(order), pump_(frameClock_, [this](int picture) {
          // The pump counts from -1 for the first picture, sources_ from 0: -1 becomes 0 and 15
          // becomes 16. The pump's thread runs this with the pump's lock held, so other code that
          // changes what draw() reads must hold pause() or have the pump stopped.
          current_ = picture + 1;
          draw();
      }) {
    xcb_screen_t* screen = tumblin::screenNumber(connection_, screenNumber_);
    root_ = screen->root;
    rootVisual_ = screen->root_visual;
    rootDepth_ = screen->root_depth;
    const std::string trayName = "_NET_SYSTEM_TRAY_S" + std::to_string(screenNumber_);
    // All asked for at once: one round trip to the server at start, not one for each.
    const xcb_intern_atom_cookie_t cookies[] = {askAtom(connection_, trayName.c_str()),
                                                askAtom(connection_, "_NET_SYSTEM_TRAY_OPCODE"),
                                                askAtom(connection_, "_NET_SYSTEM_TRAY_VISUAL"),
                                                askAtom(connection_, "MANAGER"),
                                                askAtom(connection_, "_XEMBED_INFO"),
                                                askAtom(connection_, "_NET_WM_PID")};
    atoms_->trayManager = atomOf(connection_, cookies[0]);
    atoms_->opcode = atomOf(connection_, cookies[1]);
    atoms_->visual = atomOf(connection_, cookies[2]);
    atoms_->manager = atomOf(connection_, cookies[3]);
    atoms_->xembedInfo = atomOf(connection_, cookies[4]);
    atoms_->pid = atomOf(connection_, cookies[5]);
    sources_.reserve(pictures.size() + 1);
    sources_.append(firstPicture);
    sources_.append(pictures);
    QCoreApplication::instance()->installNativeEventFilter(this);
    // Comes before the first dock(), so that a tray that starts just after dock() found none is
    // still announced to the event filter.
    watchRoot();
}

XEmbedTrayIcon::~XEmbedTrayIcon() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
    // Stopped here, unannounced: nobody is to take the animation over any more.
    pump_.stop();
    undock();
    xcb_flush(connection_);
}

void XEmbedTrayIcon::watchRoot() {
    // A new tray announces itself to the root window's structure listeners. The event mask is
    // per connection, and Qt's own selection on the root is on this connection too: add to it.
    xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
        connection_, xcb_get_window_attributes(connection_, root_), nullptr);
    const std::uint32_t mask =
        (attributes != nullptr ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::free(attributes);
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
}

// shown_ records the wish, not whether a tray exists: with no tray it stays true, and the MANAGER
// message docks the icon later. The flush sends the requests that dock() or undock() has queued.
void XEmbedTrayIcon::setShown(bool shown) {
    if (shown == shown_) {
        return;
    }
    shown_ = shown;
    if (shown_) {
        dock();
    } else {
        undock();
    }
    xcb_flush(connection_);
}

// Brings the pump in line with the icon's state: it is to run only while the window is mapped
// inside a tray and has pictures. The signal goes out only on a change, and after the pump has
// switched, so that a receiver of false can already use order_.
void XEmbedTrayIcon::updateAnimation() {
    const bool wanted = shown_ && embedded() && uploaded_ && !uploaded_->pictures.empty();
    if (wanted == pump_.running()) {
        return;
    }
    if (wanted) {
        pump_.start(order_);
    } else {
        pump_.stop();
    }
    emit animatesItselfChanged(wanted);
}

// Stops the pump whatever the icon's state, since undock() is about to free what the thread draws
// with. stop() waits for a drawing in progress, so nothing is freed in the middle of one.
void XEmbedTrayIcon::stopAnimation() {
    if (pump_.running()) {
        pump_.stop();
        emit animatesItselfChanged(false);
    }
}

bool XEmbedTrayIcon::embedded() const {
    return window_ != 0 && reparented_ && mapped_;
}

// While the pump runs, current_ is its thread's and the request is dropped. Without a window the
// index is still stored although draw() does nothing, so the first Expose after docking shows this
// picture.
void XEmbedTrayIcon::showPicture(qsizetype index) {
    if (pump_.running()) {
        return;
    }
    current_ = index + 1;
    draw();
}

// Finds the tray, makes the window and asks the tray to take it. The answer comes as events:
// ReparentNotify and MapNotify set reparented_ and mapped_, and once both are true the pump
// starts. No window may exist yet, which is why the MANAGER case calls undock() first.
void XEmbedTrayIcon::dock() {
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, atoms_->trayManager), nullptr);
    manager_ = owner != nullptr ? owner->owner : xcb_window_t{XCB_WINDOW_NONE};
    std::free(owner);
    if (manager_ == XCB_WINDOW_NONE) {
        // Docked when a tray announces itself.
        return;
    }
    // Told when the tray's window goes away.
    const std::uint32_t managerMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, manager_, XCB_CW_EVENT_MASK, &managerMask);

    // The tray may name the visual its icons should have, for icons with an alpha channel.
    xcb_visualid_t visual = rootVisual_;
    std::uint8_t depth = rootDepth_;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, manager_, atoms_->visual, XCB_ATOM_VISUALID, 0, 1),
        nullptr);
    if (property != nullptr && property->format == 32 &&
        xcb_get_property_value_length(property) == 4) {
        const auto named = *static_cast<const xcb_visualid_t*>(xcb_get_property_value(property));
        const std::uint8_t namedDepth =
            depthOfRgbVisual(tumblin::screenNumber(connection_, screenNumber_), named);
        // A visual of another depth, or a missing or malformed property, leaves the root's visual
        // in use, where a mask cuts out the ball instead of alpha.
        if (namedDepth == 32 && serverTakesImagesOf(xcb_get_setup(connection_), 32)) {
            visual = named;
            depth = namedDepth;
        }
    }
    std::free(property);
    createWindow(visual, depth);

    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = manager_;
    request.type = atoms_->opcode;
    request.data.data32[0] = XCB_CURRENT_TIME;
    request.data.data32[1] = kSystemTrayRequestDock;
    request.data.data32[2] = window_;
    xcb_send_event(connection_, 0, manager_, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&request));
}

// Expects window_, gc_ and colormap_ to be free, as undock() leaves them, since it overwrites
// their ids. The properties are set before dock() sends its request, so the tray finds them when
// it first looks at the window. The pictures come last because they need the window, its depth and
// its size.
void XEmbedTrayIcon::createWindow(std::uint32_t visual, std::uint8_t depth) {
    depth_ = depth;
    argb_ = depth == 32;
    const qreal ratio = QGuiApplication::primaryScreen() != nullptr
                            ? QGuiApplication::primaryScreen()->devicePixelRatio()
                            : 1.0;
    // Whole factors only, and at least 1: a ratio of 1.75 gives a side of 22 pixels, 2.5 gives 44.
    // The size the tray really grants arrives with ConfigureNotify.
    const int factor = std::max(1, static_cast<int>(std::floor(ratio)));
    windowSize_ = QSize(kInitialSide * factor, kInitialSide * factor);

    window_ = xcb_generate_id(connection_);
    const std::uint32_t events =
        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_BUTTON_PRESS;
    if (argb_) {
        colormap_ = xcb_generate_id(connection_);
        // A window whose depth differs from its parent's needs a colormap and a border pixel of
        // its own, or the server refuses to create it.
        xcb_create_colormap(connection_, XCB_COLORMAP_ALLOC_NONE, colormap_, root_, visual);
        // Order of the values: back pixel, border pixel, event mask, colormap.
        const std::uint32_t values[] = {0, 0, events, colormap_};
        xcb_create_window(
            connection_, depth, window_, root_, 0, 0,
            static_cast<std::uint16_t>(windowSize_.width()),
            static_cast<std::uint16_t>(windowSize_.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
            visual, XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP,
            values);
    } else {
        // The tray's own background shows around the ball.
        const std::uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, events};
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0,
                          static_cast<std::uint16_t>(windowSize_.width()),
                          static_cast<std::uint16_t>(windowSize_.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
    }
    // No GraphicsExpose or NoExpose event for each picture copied.
    gc_ = xcb_generate_id(connection_);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection_, gc_, window_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    clipMask_ = 0;

    // The class Qt gives the program's windows: the instance and the application's name.
    QByteArray instance = qgetenv("RESOURCE_NAME");
    if (instance.isEmpty()) {
        instance = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toLocal8Bit();
    }
    // WM_CLASS holds two strings, each ended by a zero byte, and the size counts both zeros:
    // instance "ab" and application "Cd" make 6 bytes.
    const QByteArray wmClass =
        instance + '\0' + QCoreApplication::applicationName().toLocal8Bit() + '\0';
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_CLASS,
                        XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(wmClass.size()),
                        wmClass.constData());
    // Like every window of the program, it names the process it belongs to.
    const auto pid = static_cast<std::uint32_t>(QCoreApplication::applicationPid());
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atoms_->pid, XCB_ATOM_CARDINAL,
                        32, 1, &pid);
    // The size the tray gives the icon's slot (GTK's trays read it from the minimum size).
    constexpr std::uint32_t kProgramSize = 8;
    constexpr std::uint32_t kProgramMinimumSize = 16;
    constexpr int kSizeHintFields = 18;
    std::array<std::uint32_t, kSizeHintFields> sizeHints{};
    const auto width = static_cast<std::uint32_t>(windowSize_.width());
    const auto height = static_cast<std::uint32_t>(windowSize_.height());
    // The flags tell a reader which fields count: 8 + 16 = 24 marks the size in fields 3 and 4 and
    // the minimum size in 5 and 6. The others stay 0.
    sizeHints[0] = kProgramSize | kProgramMinimumSize;
    sizeHints[3] = width;
    sizeHints[4] = height;
    sizeHints[5] = width;
    sizeHints[6] = height;
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, kSizeHintFields, sizeHints.data());
    const std::uint32_t xembedInfo[] = {kXEmbedVersion, kXEmbedMapped};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window_, atoms_->xembedInfo,
                        atoms_->xembedInfo, 32, 2, xembedInfo);
    uploadPictures();
}

// Undoes dock(), and does no harm with nothing docked, since each id is checked and then set to 0.
// The pump stops first because its thread draws with what is freed here, and the pictures go
// before the GC because releasePictures() may still change it. current_ is kept, so a later dock()
// goes on from the same picture.
void XEmbedTrayIcon::undock() {
    stopAnimation();
    releasePictures();
    if (gc_ != 0) {
        xcb_free_gc(connection_, gc_);
        gc_ = 0;
    }
    if (window_ != 0) {
        // The tray takes a destroyed window out of its area.
        xcb_destroy_window(connection_, window_);
        window_ = 0;
    }
    if (colormap_ != 0) {
        xcb_free_colormap(connection_, colormap_);
        colormap_ = 0;
    }
    reparented_ = false;
    mapped_ = false;
}

// The pump must be stopped or paused here. With clipMask_ back at 0, the next draw() in a masked
// window sets the new mask and its origin instead of relying on the id of a freed one.
void XEmbedTrayIcon::releasePictures() {
    if (gc_ != 0 && clipMask_ != 0) {
        // The GC also uploads the next pictures, which no mask may clip.
        const std::uint32_t noMask = XCB_NONE;
        xcb_change_gc(connection_, gc_, XCB_GC_CLIP_MASK, &noMask);
    }
    clipMask_ = 0;
    if (!uploaded_) {
        return;
    }
    for (const Uploaded::Picture& picture : uploaded_->pictures) {
        xcb_free_pixmap(connection_, picture.pixmap);
    }
    for (xcb_pixmap_t mask : uploaded_->masks) {
        xcb_free_pixmap(connection_, mask);
    }
    uploaded_.reset();
    clipMask_ = 0;
}

// Builds the pictures anew for the present window size, in the order of sources_, because current_
// counts in that order. A window without area leaves the list empty, which draw() and
// updateAnimation() take as nothing to show.
void XEmbedTrayIcon::uploadPictures() {
    releasePictures();
    uploaded_ = std::make_unique<Uploaded>();
    const int room = std::min(windowSize_.width(), windowSize_.height());
    if (room <= 0) {
        return;
    }
    const qreal ratio = QGuiApplication::primaryScreen() != nullptr
                            ? QGuiApplication::primaryScreen()->devicePixelRatio()
                            : 1.0;
    // Pixel art keeps square pixels: the largest whole factor that fits the window; only a
    // window smaller than the picture itself shrinks it, smoothly.
    int side = kPictureSide * std::max(1, static_cast<int>(std::floor(ratio)));
    // With a ratio of 2 the side starts at 32: a room of 44 keeps it, 24 brings it down to 16, and
    // 12 ends the loop at 16 and leaves the last cut to std::min().
    while (side > kPictureSide && side > room) {
        side -= kPictureSide;
    }
    side = std::min(side, room);
    const auto fitted = [side](const QImage& source) {
        if (source.width() == side && source.height() == side) {
            return source;
        }
        // Going from 16 to 32 divides evenly, so pixels are simply repeated. Going from 16 to 12
        // does not, nor does shrinking 32 to 16, as 16 % 32 is 16; both are smoothed.
        const bool whole = side % source.width() == 0 && side % source.height() == 0;
        return source.scaled(side, side, Qt::KeepAspectRatio,
                             whole ? Qt::FastTransformation : Qt::SmoothTransformation);
    };

    std::vector<QImage> maskImages;
    for (const QImage& source : sources_) {
        const QImage picture = fitted(source);
        Uploaded::Picture uploaded;
        QImage image;
        if (argb_) {
            // Window-sized, the ball centred on transparent pixels: one copy covers the window.
            image = QImage(windowSize_, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                    // A 16 pixel picture in a 22 pixel window starts at (22 - 16) / 2 = 3. pixel()
                    // gives plain colours and this image holds premultiplied ones, hence the
                    // conversion.
                    image.setPixel((windowSize_.width() - picture.width()) / 2 + x,
                                   (windowSize_.height() - picture.height()) / 2 + y,
                                   qPremultiply(picture.pixel(x, y)));
                }
            }
            uploaded.width = static_cast<std::uint16_t>(windowSize_.width());
            uploaded.height = static_cast<std::uint16_t>(windowSize_.height());
        } else {
            // The colours as they are; the mask decides what shows.
            image = picture.convertToFormat(QImage::Format_ARGB32);
            image.reinterpretAsFormat(QImage::Format_RGB32);
            uploaded.x = static_cast<std::int16_t>((windowSize_.width() - picture.width()) / 2);
            uploaded.y = static_cast<std::int16_t>((windowSize_.height() - picture.height()) / 2);
            uploaded.width = static_cast<std::uint16_t>(picture.width());
            uploaded.height = static_cast<std::uint16_t>(picture.height());

            // The animation's pictures share one mask: one pixmap for each different mask.
            const QImage mask = maskOf(picture);
            // The comparison includes the size, so pictures that share a mask also share x and y;
            // draw() relies on that when it sets the clip origin only along with a new mask.
            // maskImages and masks grow together, so an index in one fits the other.
            const auto same = std::find(maskImages.begin(), maskImages.end(), mask);
            if (same != maskImages.end()) {
                uploaded.mask =
                    uploaded_->masks[static_cast<std::size_t>(same - maskImages.begin())];
            } else {
                uploaded.mask = uploadPixmap(connection_, window_, 1, mask);
                maskImages.push_back(mask);
                uploaded_->masks.push_back(uploaded.mask);
            }
        }
        uploaded.pixmap = uploadPixmap(connection_, window_, depth_, image);
        uploaded_->pictures.push_back(uploaded);
    }
}

// Called by the pump's thread and by the thread that handles events, but not by both at once: the
// pump draws under its lock, the event filter under pause(), and showPicture() only while the pump
// is stopped.
void XEmbedTrayIcon::draw() {
    if (window_ == 0 || !uploaded_ || uploaded_->pictures.empty()) {
        return;
    }
    const Uploaded::Picture& picture = uploaded_->pictures[static_cast<std::size_t>(current_)];
    // In an ARGB window both sides are 0 and the GC is left alone. In a masked window they differ
    // at the first drawing after an upload and whenever the outline changes; pictures that share a
    // mask skip the clearing, so the icon does not flicker between them.
    if (picture.mask != clipMask_) {
        // Another outline: what the last one covered shows the tray's background again.
        xcb_clear_area(connection_, 0, window_, 0, 0, 0, 0);
        // Order of the values: clip origin x, y, clip mask.
        const std::uint32_t values[] = {static_cast<std::uint32_t>(picture.x),
                                        static_cast<std::uint32_t>(picture.y), picture.mask};
        xcb_change_gc(connection_, gc_,
                      XCB_GC_CLIP_ORIGIN_X | XCB_GC_CLIP_ORIGIN_Y | XCB_GC_CLIP_MASK, values);
        clipMask_ = picture.mask;
    }
    xcb_copy_area(connection_, picture.pixmap, window_, gc_, 0, 0, picture.x, picture.y,
                  picture.width, picture.height);
    xcb_flush(connection_);
}

// Pairs presses of button 1 into double clicks; another button cancels a waiting press. Three
// quick presses give one doubleClicked(), and the third waits for a fourth. A second press that
// comes too late or too far away counts as a new first one.
void XEmbedTrayIcon::pressed(std::uint8_t button, int x, int y, std::uint32_t time) {
    if (button != XCB_BUTTON_INDEX_1) {
        pressPending_ = false;
        return;
    }
    const QStyleHints* hints = QGuiApplication::styleHints();
    const int distance = hints->mouseDoubleClickDistance();
    // Server times are 32-bit milliseconds that wrap round, and the unsigned subtraction allows
    // for it: 0x00000010 - 0xfffffff0 is 32.
    if (pressPending_ &&
        time - lastPressTime_ < static_cast<std::uint32_t>(hints->mouseDoubleClickInterval()) &&
        std::abs(x - lastPressX_) <= distance && std::abs(y - lastPressY_) <= distance) {
        // The second press of a double click does not begin another one.
        pressPending_ = false;
        emit doubleClicked();
        return;
    }
    pressPending_ = true;
    lastPressTime_ = time;
    lastPressX_ = x;
    lastPressY_ = y;
}

// Returning true ends the event's handling here, false passes it on to Qt. Comparing with window_
// also leaves aside late events of an icon window that undock() has already destroyed.
bool XEmbedTrayIcon::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client, as a tray's announcement is: 0xa1 without
    // it is 0x21, a client message.
    switch (event->response_type & ~0x80) {
    case XCB_EXPOSE: {
        const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
        if (window_ == 0 || expose->window != window_) {
            return false;
        }
        // count says how many Expose events of this series are still to come; drawing at the last
        // one is enough, as draw() copies the whole picture.
        if (expose->count == 0) {
            // Nothing done under this lock, here or for ConfigureNotify, may start or stop the
            // pump: both take the same mutex, which is not recursive.
            const std::unique_lock paused = pump_.pause();
            draw();
        }
        return true;
    }
    case XCB_BUTTON_PRESS: {
        const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
        if (window_ == 0 || press->event != window_) {
            return false;
        }
        pressed(press->detail, press->root_x, press->root_y, press->time);
        return true;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        if (window_ == 0 || configure->window != window_) {
            return false;
        }
        const QSize size(configure->width, configure->height);
        if (size != windowSize_) {
            const std::unique_lock paused = pump_.pause();
            // uploadPictures() reads windowSize_, so the size changes first. The lock covers the
            // whole exchange, or the pump's thread could draw with a freed pixmap.
            windowSize_ = size;
            uploadPictures();
            xcb_clear_area(connection_, 0, window_, 0, 0, 0, 0);
            draw();
        }
        return true;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto* reparent = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
        if (window_ == 0 || reparent->window != window_) {
            return false;
        }
        reparented_ = reparent->parent != root_;
        // When the icon is back on the root this stops the pump and reports it, so the
        // stopAnimation() inside undock() finds nothing left to do.
        updateAnimation();
        if (!reparented_) {
            // Given back to the root by a tray that ended: it must not show there.
            undock();
            xcb_flush(connection_);
        }
        return true;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY: {
        // Both events start with the same fields: the event window, then the window.
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event);
        // A listener on the parent window gets the same event with the parent in the event field;
        // only the copy sent to the icon's own window counts.
        if (window_ == 0 || map->window != window_ || map->event != window_) {
            return false;
        }
        mapped_ = (event->response_type & ~0x80) == XCB_MAP_NOTIFY;
        updateAnimation();
        return true;
    }
    case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (manager_ == 0 || destroyed->window != manager_) {
            return false;
        }
        // shown_ stays as it is, so the MANAGER message of the next tray docks the icon again.
        manager_ = 0;
        undock();
        xcb_flush(connection_);
        return true;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        // The second data word names the selection that the sender now owns, so managers of other
        // selections, such as the tray of another screen, are passed over.
        if (client->window == root_ && client->type == atoms_->manager &&
            client->data.data32[1] == atoms_->trayManager) {
            // A new tray: dock with it, in the visual it asks for.
            if (shown_) {
                undock();
                dock();
                xcb_flush(connection_);
            }
            return false;
        }
        // The tray's XEmbed messages to the icon need no answer.
        return window_ != 0 && client->window == window_;
    }
    default:
        return false;
    }
}

} // namespace tumblin
