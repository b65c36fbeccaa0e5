// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>

namespace tumblin {

// A group box in the classic look: an etched frame whose top edge runs through the middle of the
// caption row, and the caption in that edge, 8 pixels from the left, on the box's background. The
// caption is drawn in the box's own font at any size and weight, the bitmap strikes included.
class ClassicGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit ClassicGroupBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tumblin
