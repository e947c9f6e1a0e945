/*
 * Holds the configuration record with its file name and carries out File > New, Open, Save and
 * Save as against a ConfigUi. Every name change goes through setFileName, which gives the window
 * its title before fileNameChanged fires. Every record handed to the window goes through show,
 * which fires recordShown afterwards. Failures are reported through ui.stop and returned as false.
 */
#include "config/ConfigDocument.h"

#include "config/ConfigFile.h"

#include <QFileInfo>

namespace qor::config {

void ConfigDocument::setFileName(const QString& name, ConfigUi& ui)
{
    currentFileName = name;
    ui.titleChanged(title());
    // Both hooks are optional; an unset std::function is skipped.
    if (fileNameChanged)
        fileNameChanged();
}

void ConfigDocument::show(ConfigUi& ui)
{
    ui.showRecord(record);
    if (recordShown)
        recordShown();
}

void ConfigDocument::newConfiguration(ConfigUi& ui)
{
    // The name is set before the record is replaced, so the title already shows the untitled name
    // when the record appears.
    setFileName(QString::fromLatin1(UntitledName), ui);
    record = ConfigRecord::defaults();
    const QString cfg = QString::fromLatin1(DefaultConfigName);
    // An optional default: taken as it stands, magic not checked; a file
    // that cannot be read simply leaves the built-in default.
    if (QFileInfo::exists(cfg))
        readConfigFile(cfg, record);
    show(ui);
}

bool ConfigDocument::open(ConfigUi& ui)
{
    const QString path = ui.askOpenFileName();
    if (path.isEmpty())
        return false;
    return openFile(path, ui);
}

bool ConfigDocument::openFile(const QString& path, ConfigUi& ui)
{
    // Read into a fresh, zeroed record so that a failed read leaves the held record untouched;
    // bytes a short file lacks stay zero.
    ConfigRecord loaded;
    QString error;
    if (!readConfigFile(path, loaded, &error)) {
        ui.stop(QStringLiteral("Cannot read %1\n%2").arg(path, error), QStringLiteral("Load"));
        return false;
    }
    // The path is taken over even for a wrongly formatted file, but newConfiguration then replaces
    // it with the untitled name.
    setFileName(path, ui);
    if (!loaded.hasMagic()) {
        ui.stop(QString::fromLatin1(WrongFormatText), QStringLiteral("Load"));
        // A file without the magic is refused, and the window is given a new configuration
        // instead.
        newConfiguration(ui);
        return false;
    }
    record = loaded;
    show(ui);
    return true;
}

bool ConfigDocument::save(ConfigUi& ui)
{
    // The whole stored name is compared, so only the bare untitled name leads to Save as, not a
    // path that ends in it.
    if (currentFileName == QLatin1String(UntitledName))
        return saveAs(ui);
    return saveFile(currentFileName, ui);
}

bool ConfigDocument::saveAs(ConfigUi& ui)
{
    const QString path = ui.askSaveFileName();
    if (path.isEmpty())
        return false;
    return saveFile(path, ui);
}

bool ConfigDocument::saveFile(const QString& path, ConfigUi& ui)
{
    // A collected copy is written so that the held record changes only after the write succeeds.
    ConfigRecord collected = record;
    ui.collectRecord(collected);
    QString error;
    if (!writeConfigFile(path, collected, &error)) {
        ui.stop(QStringLiteral("Cannot write %1\n%2").arg(path, error), QStringLiteral("Save"));
        return false;
    }
    record = collected;
    // The title is refreshed only when the path differs, for example after Save as to a new file.
    if (path != currentFileName)
        setFileName(path, ui);
    return true;
}

}  // namespace qor::config
