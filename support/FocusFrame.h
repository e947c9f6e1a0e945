// The keyboard's place on a skinned window: a frame drawn over the skin around the
// control that Enter or Space would press. Qt's own QFocusFrame takes its look from
// the style, which can vanish against a dark skin; this one always shows.
#pragma once

#include <QColor>
#include <QKeyEvent>
#include <QWidget>

namespace qor {

// Which way a key moves the keyboard's place: 1 for Tab, -1 for Shift+Tab (Backtab),
// 0 for any other key, and for Tab with Ctrl or Alt (left to the window system).
inline int tabStep(const QKeyEvent* e)
{
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return 0;
    if (e->key() == Qt::Key_Backtab || (e->key() == Qt::Key_Tab && (e->modifiers() & Qt::ShiftModifier)))
        return -1;
    return e->key() == Qt::Key_Tab ? 1 : 0;
}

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
