// Common ground of the bitmap-drawn value controls (TPoti, TPoti2, TFader):
// bounds, position, focus look and the keyboard.
#pragma once

#include "support/WheelNotches.h"

#include <QWidget>

namespace qor::config {

class TValueControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Position READ Position WRITE setPosition)
    Q_PROPERTY(int Min READ Min WRITE setMin)
    Q_PROPERTY(int Max READ Max WRITE setMax)

public:
    explicit TValueControl(int max, QWidget* parent = nullptr);

    int Position() const { return position_; }
    int Min() const { return min_; }
    int Max() const { return max_; }
    int Range() const { return range_; }
    bool focused() const { return focused_; }
    bool dragging() const { return dragging_; }

    // Clamped to Min..Max; a real change repaints and fires OnChange.
    void setPosition(int value);
    // A changed bound pulls Position inside it, repaints and fires OnChange.
    void setMin(int value);
    void setMax(int value);

signals:
    void OnChange(QObject* sender);

protected:
    // TPoti and TPoti2 turn input off with their own Enabled.
    virtual bool inputEnabled() const { return true; }
    // Stores a position from a drag: clamped, repainted, OnChange every time.
    void dragTo(int value);
    int clampPosition(int value) const;
    void recomputeRange();

    void keyPressEvent(QKeyEvent* event) override;
    // One step a notch, as the arrow keys.
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    int min_ = 0;
    int max_;
    int range_;
    int position_ = 0;
    bool dragging_ = false;
    QPoint anchor_;
    bool focused_ = false;
    WheelNotches wheel_;
};

// TPoti and TPoti2: horizontal drag in steps of Resolution pixels, and an
// Enabled of their own.
class TKnob : public TValueControl {
    Q_OBJECT
    Q_PROPERTY(int Resolution READ Resolution WRITE setResolution)
    Q_PROPERTY(int Enabled READ potEnabled WRITE setPotEnabled)

public:
    TKnob(int max, int resolution, QWidget* parent = nullptr);

    int Resolution() const { return resolution_; }
    void setResolution(int value) { resolution_ = value; }
    int potEnabled() const { return enabled_; }
    void setPotEnabled(int value);

protected:
    bool inputEnabled() const override { return enabled_ != 0; }
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    int resolution_;
    int enabled_ = 1;
};

}  // namespace qor::config
