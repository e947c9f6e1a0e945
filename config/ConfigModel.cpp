/*
 * Ties the document and the transfers to the window and tracks unsaved edits. It compares what the
 * controls collect with a baseline that is reset whenever a record is shown or saved to a file.
 * The fileNameChanged hook records that a title exists, so no title with its "*" goes to the
 * window before the first file name. New, Open and both loads first pass through maySetAsideEdits,
 * and each transfer runs only while the session token is held.
 */
#include "config/ConfigModel.h"

#include "link/Comm.h"
#include "link/UnitSession.h"

namespace qor::config {

ConfigModel::ConfigModel(TComm& comm, ConfigUi& ui, QObject* parent)
    : QObject(parent), transfers(comm, ui), comm_(comm), ui_(ui)
{
    // The document gives the window the bare title; the mark follows at once.
    document.fileNameChanged = [this] {
        titled_ = true;
        // The document has just given the window the bare title; remembering it means refreshTitle
        // sends again only when the mark changes it.
        shownTitle_ = document.title();
        refreshTitle();
    };
    // A record just shown is what a file, the unit or the card holds.
    document.recordShown = [this] { markUnmodified(); };
    transfers.recordShown = [this] { markUnmodified(); };
}

bool ConfigModel::modified()
{
    // Compares a collected copy, so asking never alters document.record.
    ConfigRecord now = document.record;
    ui_.collectRecord(now);
    return !(now == baseline_);
}

QString ConfigModel::title()
{
    // Stays empty before the first file name, and refreshTitle ignores an empty title.
    if (!titled_)
        return {};
    return document.title() + (modified() ? QStringLiteral("*") : QString());
}

void ConfigModel::markUnmodified()
{
    // Collected, so that values the controls cannot show (and store back
    // differently) count as unedited.
    baseline_ = document.record;
    ui_.collectRecord(baseline_);
    refreshTitle();
}

void ConfigModel::refreshTitle()
{
    const QString t = title();
    // Only a changed title is sent, so a run of edits sends "*" once.
    if (t.isEmpty() || t == shownTitle_)
        return;
    shownTitle_ = t;
    ui_.titleChanged(t);
}

void ConfigModel::startUp()
{
    document.newConfiguration(ui_);
}

bool ConfigModel::newConfiguration()
{
    if (!maySetAsideEdits())
        return false;
    document.newConfiguration(ui_);
    return true;
}

bool ConfigModel::open()
{
    return maySetAsideEdits() && document.open(ui_);
}

bool ConfigModel::save()
{
    if (!document.save(ui_))
        return false;
    markUnmodified();
    return true;
}

bool ConfigModel::saveAs()
{
    if (!document.saveAs(ui_))
        return false;
    markUnmodified();
    return true;
}

bool ConfigModel::run(Transfer transfer)
{
    const bool load = transfer == Transfer::LoadFromUnit || transfer == Transfer::LoadFromChipCard;
    // Saves to the unit or the card keep the edits in place, so only loads ask first.
    if (load && !maySetAsideEdits())
        return false;
    SessionToken token = SessionToken::take(comm_);
    // While another action holds the token, run returns false without emitting transferRunning.
    if (!token)
        return false;
    emit transferRunning(true);
    bool ok = false;
    switch (transfer) {
    case Transfer::LoadFromUnit: ok = transfers.loadFromUnit(document.record).ok; break;
    case Transfer::SaveToUnit: ok = transfers.saveToUnit(document.record).ok; break;
    case Transfer::LoadFromChipCard: ok = transfers.loadFromChipCard(document.record).ok; break;
    case Transfer::SaveToChipCard: ok = transfers.saveToChipCard(document.record).ok; break;
    }
    // The token is given back before transferRunning(false) is emitted.
    token.release();
    emit transferRunning(false);
    return ok;
}

void ConfigModel::show()
{
    ui_.showRecord(document.record);
    markUnmodified();
}

void ConfigModel::edited()
{
    refreshTitle();
}

bool ConfigModel::maySetAsideEdits()
{
    if (!modified())
        return true;
    switch (ui_.askSaveChanges()) {
    // A save that fails or is cancelled returns false, so the edits stay.
    case ConfigUi::SaveChanges::Save: return save();
    case ConfigUi::SaveChanges::Discard: return true;
    case ConfigUi::SaveChanges::Cancel: return false;
    }
    // Reached only for a value outside the enum; treated like Cancel.
    return false;
}

}  // namespace qor::config
