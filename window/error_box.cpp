// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/error_box.hpp"

#include "timer/error_text.hpp"
#include "x11/qt_xcb_connection.hpp"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPointer>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace tumblin {

namespace {

xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// An empty application title makes an empty caption. Qt shows a window whose title is empty
// under the application's name instead (and an application name set empty is the executable's
// name), written into the native window's title properties as it makes the window. So on X11
// those properties of the box are emptied as the box is shown: after its native window is made
// and before it is mapped. Wayland's shell gives a client no way around Qt's title there.
class EmptyCaption : public QObject {
public:
    void keepOn(QWidget& box) {
        connection_ = qtXcbConnection();
        if (connection_ != nullptr) {
            box.installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && box != nullptr && box->windowHandle() != nullptr) {
            clearTitle(static_cast<xcb_window_t>(box->windowHandle()->winId()));
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void clearTitle(xcb_window_t window) {
        const xcb_atom_t netWmName = atomNamed(connection_, "_NET_WM_NAME");
        const xcb_atom_t utf8String = atomNamed(connection_, "UTF8_STRING");
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME,
                            XCB_ATOM_STRING, 8, 0, nullptr);
        if (netWmName != XCB_ATOM_NONE && utf8String != XCB_ATOM_NONE) {
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, netWmName, utf8String,
                                8, 0, nullptr);
        }
        xcb_flush(connection_);
    }

    xcb_connection_t* connection_ = nullptr;
};

} // namespace

void showErrorBox(QWidget* owner, const QString& applicationTitle, const QString& message) {
    const QPointer<QWidget> previouslyActive = QApplication::activeWindow();
    QWidget* ownerWindow = owner != nullptr ? owner->window() : nullptr;
    QMessageBox box(QMessageBox::Critical, applicationTitle, QString(), QMessageBox::Ok,
                    ownerWindow);
    // The message holds the text of a field exactly as typed: it is never read as markup, so
    // "<b>7</b>" or "a&lt;b" show as they are.
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(completedErrorText(message.toStdString())));
    box.setLayoutDirection(Qt::LeftToRight);
    // The box blocks the window it belongs to, and with it every window the user works in. The
    // notification-area icon stays usable, as it does while a message box is up on Windows, so
    // that it can always bring the window and its box back from wherever the desktop put them.
    // A box with no window to belong to blocks the whole application.
    box.setWindowModality(ownerWindow != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    EmptyCaption emptyCaption;
    if (applicationTitle.isEmpty()) {
        emptyCaption.keepOn(box);
    }
    box.exec();
    // The window that was active before is active again, and with it the focus goes back to
    // the control that had it. Not every window system does this by itself when a box closes.
    if (QWidget* window = previouslyActive.data(); window != nullptr && window->isVisible()) {
        window->activateWindow();
    }
}

} // namespace tumblin
