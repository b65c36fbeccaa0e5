// SPDX-License-Identifier: GPL-3.0-or-later
#include "status_notifier_item_adaptor.hpp"

#include "status_notifier_item.hpp"

namespace tumblin {

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem& item)
    : QDBusAbstractAdaptor(&item), item_(item) {}

StatusNotifierPixmaps StatusNotifierItemAdaptor::iconPixmap() const {
    return item_.currentPixmaps();
}

void StatusNotifierItemAdaptor::Activate(int, int) {
    emit item_.activated();
}

// No menu, no second action and nothing to scroll: a secondary (middle) click, a context menu
// request (right click) and the mouse wheel change nothing.
void StatusNotifierItemAdaptor::SecondaryActivate(int, int) {}
void StatusNotifierItemAdaptor::ContextMenu(int, int) {}
void StatusNotifierItemAdaptor::Scroll(int, const QString&) {}

} // namespace tumblin
