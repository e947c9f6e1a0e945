// TStartForm: the progress window of the transfers and the firmware update:
// one line of text and one progress bar, shown without blocking.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace qor::config {

class TStartForm : public QDialog {
    Q_OBJECT
public:
    explicit TStartForm(QWidget* parent = nullptr);

    // Shows the window (not modal) with a text and a bar maximum; position 0.
    void start(const QString& text, int maximum);
    void setPosition(int position);
    void finish();

    QLabel* Label7;
    QProgressBar* ProgressBar1;
};

}  // namespace qor::config
