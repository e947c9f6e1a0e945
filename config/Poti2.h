// TPoti2: a rotary knob shown as one of 54 pre-rendered frames.
#pragma once

#include "config/ValueControl.h"

#include <QPixmap>

namespace qor::config {

class TPoti2 : public TKnob {
    Q_OBJECT
public:
    explicit TPoti2(QWidget* parent = nullptr);

    // Frame 0..53 for the current position.
    int frameIndex() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap left_;
    QPixmap right_;
};

}  // namespace qor::config
