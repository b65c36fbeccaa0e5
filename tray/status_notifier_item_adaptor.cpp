// SPDX-License-Identifier: GPL-3.0-or-later
#include "tray/status_notifier_item_adaptor.hpp"

#include "tray/status_notifier_item.hpp"

#include <QDBusMessage>

namespace tumblin {

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem& item)
    : QDBusAbstractAdaptor(&item), item_(item) {}

StatusNotifierPixmaps StatusNotifierItemAdaptor::iconPixmap() const {
    return item_.currentPixmaps();
}

void StatusNotifierItemAdaptor::ProvideXdgActivationToken(const QString& token,
                                                          const QDBusMessage& message) {
    item_.provideActivationToken(token, message.service());
}

void StatusNotifierItemAdaptor::Activate(int, int, const QDBusMessage& message) {
    emit item_.activated(item_.takeActivationToken(message.service()));
}

// No menu, no second action and nothing to scroll: a secondary (middle) click, a context menu
// request (right click) and the mouse wheel change nothing.
void StatusNotifierItemAdaptor::SecondaryActivate(int, int) {}
void StatusNotifierItemAdaptor::ContextMenu(int, int) {}
void StatusNotifierItemAdaptor::Scroll(int, const QString&) {}

} // namespace tumblin
