// Message boxes of the password and update windows, behind a small interface
// so that tests can answer them without a modal loop.
#pragma once

#include <QString>

class QWidget;

namespace qor {

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Error box: stop icon, OK button.
    virtual void stop(QWidget* parent, const QString& text, const QString& caption);
    // Information box: information icon, OK button.
    virtual void information(QWidget* parent, const QString& text, const QString& caption);

    // The real boxes.
    static MessageBoxes& standard();
};

} // namespace qor
