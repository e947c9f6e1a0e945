#pragma once
// TSearchForm: the port search's window. Shows the search log and asks whether to go on
// without a unit; shown only when no unit answered.

#include "link/PortSearch.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TSearchForm : public QDialog, public SearchUi {
    Q_OBJECT
public:
    // Modal results of the two buttons.
    enum { mrYes = 6, mrNo = 7 };

    explicit TSearchForm(QWidget* parent = nullptr);

    void clearLog() override;
    void addLog(const QString& line) override;
    // Shows the window modally; false only when it was closed with No.
    bool askContinue() override;

    QPlainTextEdit* Memo;
    QLabel* Label1;
    QPushButton* BitBtn1;  // "&Yes"
    QPushButton* BitBtn2;  // "&No"
};
