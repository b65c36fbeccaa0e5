// SPDX-License-Identifier: GPL-3.0-or-later
#include "window/clock_panel_accessible.hpp"

#include "window/clock_panel.hpp"

namespace tumblin {

namespace {

QAccessibleInterface* accessibleFor(const QString& className, QObject* object) {
    if (className == QLatin1String(ClockPanel::staticMetaObject.className())) {
        if (auto* panel = qobject_cast<ClockPanel*>(object)) {
            return new ClockPanelAccessible(panel);
        }
    }
    // Null lets Qt go on to its other factories for this object.
    return nullptr;
}

} // namespace

ClockPanelAccessible::ClockPanelAccessible(ClockPanel* panel)
    : QAccessibleWidget(panel, QAccessible::StaticText) {}

void ClockPanelAccessible::install() {
    // The static's initialiser runs once, so later calls register nothing.
    static const bool installed = [] {
        QAccessible::installFactory(&accessibleFor);
        return true;
    }();
    static_cast<void>(installed);
}

QString ClockPanelAccessible::text(QAccessible::Text t) const {
    // A name set on the widget takes precedence over the time.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
        return static_cast<const ClockPanel*>(widget())->shownHourAndMinute();
    }
    return QAccessibleWidget::text(t);
}

// As a label's: its text cannot be edited.
QAccessible::State ClockPanelAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    return state;
}

} // namespace tumblin
