/*
 * Keeps one QSystemTrayIcon as the icon: it is made and shown as the object is built, takes a new
 * picture at each showPicture(), and turns a double click into restoreRequested(), while other
 * activations do nothing.
 */
#include "notification_area.hpp"

// The Windows shell reports double clicks on the icon itself, and its taskbar is the
// notification area.

namespace tumblin {

NotificationArea::NotificationArea(const QIcon& firstIcon, const QList<QIcon>& icons,
                                   const QList<QImage>&, QObject* parent)
    : QObject(parent), firstIcon_(firstIcon), icons_(icons) {
    makeEmbeddedIcon();
    embedded_->show();
}

NotificationArea::~NotificationArea() {
    // Deleting the icon here also takes it off this object's list of children, so QObject's
    // destructor does not delete it again.
    delete embedded_;
}

void NotificationArea::showPicture(qsizetype index) {
    // The index is stored first because shownIcon() picks the picture by it.
    shownIndex_ = index;
    embedded_->setIcon(shownIcon());
}

bool NotificationArea::present() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void NotificationArea::makeEmbeddedIcon() {
    embedded_ = new QSystemTrayIcon(shownIcon(), this);
    connect(embedded_, &QSystemTrayIcon::activated, this, &NotificationArea::embeddedActivated);
}

void NotificationArea::embeddedActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick) {
        emit restoreRequested();
    }
}

void NotificationArea::chooseIcon() {}

const QIcon& NotificationArea::shownIcon() const {
    return shownIndex_ < 0 ? firstIcon_ : icons_[shownIndex_];
}

} // namespace tumblin
