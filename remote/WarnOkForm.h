#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;

// Shown before risky module actions; the caller reads CheckBox1 after it closes
// and stores "don't show again" itself.
class TWarnOkForm : public QDialog {
    Q_OBJECT
public:
    explicit TWarnOkForm(QWidget* parent = nullptr);

    bool dontShowAgain() const;

    QLabel* Image1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FormShow();
};
