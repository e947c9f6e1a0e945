// TLevel: a horizontal level bar, -31..12 dB; paints only, takes no input.
#pragma once

#include <QPixmap>
#include <QWidget>

namespace qor::config {

class TLevel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Level READ Level WRITE setLevel)

public:
    explicit TLevel(QWidget* parent = nullptr);

    int Level() const { return level_; }
    // Values outside -31..12 are ignored.
    void setLevel(int value);
    // Right edge of the lit part.
    int litEdge() const { return level_ * 3 + 102; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap bitmap_;
    int level_ = 0;
};

}  // namespace qor::config
