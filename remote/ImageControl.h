#pragma once
#include <QPixmap>
#include <QWidget>

#include <functional>

class QMouseEvent;

// An image control of a skinned window: shows its own picture (usually the part
// of a skin bitmap under its rectangle) or, before it has been drawn, lets the
// window's background show through. Mouse events go to plain callbacks so one
// handler can serve many controls and tell them apart by identity.
class TImageControl : public QWidget {
    Q_OBJECT
public:
    using MouseHandler = std::function<void(TImageControl*, QMouseEvent*)>;

    explicit TImageControl(QWidget* parent, const QRect& rect = {});

    // Shows the part of bitmap that lies under this control's skin rectangle
    // (window coordinates, whatever the bitmap's device pixel ratio).
    void drawFrom(const QPixmap& bitmap);
    // Shows the part of bitmap at origin, of the control's size.
    void drawFrom(const QPixmap& bitmap, QPoint origin);
    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return picture_; }
    bool drawn() const { return !picture_.isNull(); }
    // Draws onto the picture (text over the cut-out and the like) and repaints.
    void paintOnPicture(const std::function<void(class QPainter&)>& paint);

    // The text last written onto the picture (for tests and tools; pixels hold the look).
    const QString& shownText() const { return shownText_; }
    void setShownText(const QString& t) { shownText_ = t; }

    // The rectangle the control was created at; module images and the elevator
    // keep taking their pictures from there after the control has moved.
    QRect skinRect() const { return skinRect_; }

    MouseHandler onMouseDown, onMouseMove, onMouseUp, onDoubleClick;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    QPixmap picture_;
    QRect skinRect_;
    QString shownText_;
};
