// The keyboard's place on a skinned window: a frame drawn over the skin around the
// control that Enter or Space would press. Qt's own QFocusFrame takes its look from
// the style, which can vanish against a dark skin; this one always shows.
#pragma once

#include <QColor>
#include <QWidget>

namespace qor {

class FocusFrame : public QWidget {
    Q_OBJECT
public:
    static inline const QColor Colour{255, 200, 0};
    static constexpr int Width = 2;

    explicit FocusFrame(QWidget* window);

    // Frames target (in the window's coordinates) just outside its edge; an empty
    // rectangle hides the frame.
    void frame(const QRect& target);

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace qor
