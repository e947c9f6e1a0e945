// TFader: a vertical slider drawn from a track and a knob bitmap.
#pragma once

#include "config/ValueControl.h"

#include <QPixmap>

namespace qor::config {

class TFader : public TValueControl {
    Q_OBJECT
public:
    explicit TFader(QWidget* parent = nullptr);

    // Top of the knob for the current position.
    int knobTop() const;
    QRect knobRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int travel() const;

    QPixmap slot_;
    QPixmap slider_;
    int grabOffset_ = 0;
};

}  // namespace qor::config
