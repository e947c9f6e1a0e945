#pragma once
#include <QDialog>

class QLabel;
class QPushButton;

// Asks before a paste overwrites a preset; only Yes lets the caller go on.
class TWarnYesNoForm : public QDialog {
    Q_OBJECT
public:
    // Dialog results; closing through the window system gives Rejected (cancel).
    enum { ResultYes = 6, ResultNo = 7 };

    explicit TWarnYesNoForm(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QLabel* Label1 = nullptr;
};
