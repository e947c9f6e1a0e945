// TPoti: a rotary knob drawn from one bitmap strip with a pointer line.
#pragma once

#include "config/ValueControl.h"

#include <QPixmap>

namespace qor::config {

class TPoti : public TKnob {
    Q_OBJECT
public:
    explicit TPoti(QWidget* parent = nullptr);

    // End of the pointer line for the current position, in client pixels.
    QPoint pointerPoint() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap bitmap_;
};

}  // namespace qor::config
