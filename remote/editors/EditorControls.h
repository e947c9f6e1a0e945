// The image controls of an editor window: a rectangle that shows a picture
// (usually the part of a skin bitmap under it) and hands its mouse events to
// plain callbacks, and the knob, which also carries its pot state.
#pragma once

#include "support/WheelNotches.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

namespace qor::editors {

class EditorControl : public QWidget {
    Q_OBJECT
public:
    using Handler = std::function<void(QMouseEvent*)>;
    EditorControl(QWidget* parent, const QRect& rect);

    void setPicture(const QPixmap& picture);  // repaints at once
    const QPixmap& picture() const { return picture_; }

    Handler onDown, onMove, onUp;
    // Whole wheel notches over the control (positive: turned away from the user);
    // without it the wheel goes on to the window.
    std::function<void(int notches)> onWheel;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    QPixmap picture_;
    qor::WheelNotches wheel_;
};

// One knob: position 0..100, pressed between press and release, and the grab
// offset in pot steps set at each press.
class EditorPot : public EditorControl {
    Q_OBJECT
public:
    EditorPot(QWidget* parent, const QRect& rect, int index) : EditorControl(parent, rect), index(index) {}

    const int index;  // 0-based pot number in its editor
    int position = 0;
    bool pressed = false;
    bool leftPress = false;  // pressed with the left button: the pot keeps the pointer
    int grab = 0;
};

} // namespace qor::editors
