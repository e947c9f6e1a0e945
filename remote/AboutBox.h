#pragma once
#include <QDialog>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QPushButton;

// The About window: program, skin and unit firmware versions and our address.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // Asks the unit for its firmware version; the two answer bytes, or nothing.
    using FirmwareQuery = std::function<std::optional<std::pair<uint8_t, uint8_t>>()>;

    TAboutBox(QWidget* parent, float skinVersion, FirmwareQuery queryFirmware);

    QFrame* Panel1 = nullptr;
    QPushButton* OKButton = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;
    QLabel* IVersion = nullptr;
    QLabel* Comments = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* INIVersion = nullptr;

    // Runs before every showing: asks the unit for its firmware version.
    void FormShow();
    void Label4Click();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    FirmwareQuery queryFirmware_;
};
