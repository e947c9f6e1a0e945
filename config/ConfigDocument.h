// The held configuration and its file: File > New, Open, Save, Save as.
#pragma once

#include "config/ConfigRecord.h"
#include "config/ConfigUi.h"

#include <QString>

#include <functional>

namespace qor::config {

inline constexpr const char* UntitledName = "NoName.tlq";
inline constexpr const char* DefaultConfigName = "tlq.cfg";
inline constexpr const char* WrongFormatText = "Wrong File Format\nUse default Configuration";

class ConfigDocument {
public:
    ConfigRecord record;
    QString currentFileName = QString::fromLatin1(UntitledName);
    // Told right after the window was given the new file name's title, and
    // right after it was given a record to show (ConfigModel follows both).
    std::function<void()> fileNameChanged;
    std::function<void()> recordShown;

    QString title() const { return QStringLiteral("REZorerove - Configuration - ") + currentFileName; }

    // Default record, overlaid by "tlq.cfg" from the current directory when
    // it exists, then shown.
    void newConfiguration(ConfigUi& ui);
    // File > Open: dialog, then openFile. False when cancelled or refused.
    bool open(ConfigUi& ui);
    bool openFile(const QString& path, ConfigUi& ui);
    // File > Save: Save as while untitled.
    bool save(ConfigUi& ui);
    bool saveAs(ConfigUi& ui);
    bool saveFile(const QString& path, ConfigUi& ui);

private:
    void setFileName(const QString& name, ConfigUi& ui);
    void show(ConfigUi& ui);
};

}  // namespace qor::config
