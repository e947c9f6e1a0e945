// TAboutBox: program and firmware versions, the maker's address.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class TComm;

namespace qor::config {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    TAboutBox(TComm& comm, QWidget* parent = nullptr);

    // Asks the unit for its firmware version and reads the program's own.
    void refreshVersions();

    QLabel* ProductName;
    QLabel* Version;
    QLabel* IVersion;
    QPushButton* OKButton;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fitLabels();
    TComm& comm_;
};

// "Configuration Software 1.00 00.01" from the build's version numbers.
QString programVersionText();

}  // namespace qor::config
