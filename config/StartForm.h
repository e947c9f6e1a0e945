// TStartForm: the progress window of the transfers and the firmware update:
// one line of text and one progress bar, shown without blocking.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qor::config {

class TStartForm : public QDialog {
    Q_OBJECT
public:
    explicit TStartForm(QWidget* parent = nullptr);

    // Shows the window (not modal) with a text and a bar maximum; position 0.
    void start(const QString& text, int maximum);
    void setPosition(int position);
    void setText(const QString& text);
    void finish();

    // While the unit is waited for, a Cancel button (and Escape) asks the
    // running transfer to stop; it is gone again when the wait ends.
    void setCancellable(bool on);
    bool cancelRequested() const { return cancelRequested_; }

    QLabel* Label7;
    QProgressBar* ProgressBar1;
    QPushButton* CancelButton;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool cancelRequested_ = false;
};

}  // namespace qor::config
