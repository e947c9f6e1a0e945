#include "remote/PanelControl.h"

#include "control/StatusAnswer.h"
#include "link/LinkLost.h"
#include "presets/PresetRecall.h"
#include "remote/TLQForm.h"

#include <QLineEdit>
#include <QTime>

using namespace qor::control;

PanelControl::PanelControl(TTLQForm& window, QObject* parent)
    : QObject(parent), w_(window), dispatcher_(window.Comm1), server_(dispatcher_)
{
    dispatcher_.recall = [this](int preset) { return recall(preset); };
    dispatcher_.status = [this] { return status(); };
    connect(&dispatcher_, &ControlDispatcher::logged, this, [this](const QString& line) {
        // The name box shows what plays; its tooltip tells who asked for it last.
        w_.nameLabel->setToolTip(QStringLiteral("%1  %2").arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), line));
        qInfo("%s", qPrintable(line));
    });
    // Requests still queued are told the program ends rather than finding the socket closed.
    connect(&w_, &TTLQForm::ending, &dispatcher_, &ControlDispatcher::ending);
    server_.followSession(w_.session);
}

QByteArray PanelControl::recall(int displayIndex)
{
    if (!w_.unitConnected())
        return errAnswer(QStringLiteral("the panel has no connection to the unit"));
    // The list holds start-up placeholders until presets are loaded (from the unit or a
    // file): playing one would put a default preset on air under the number asked for.
    if (w_.marks.loads() == 0)
        return errAnswer(QStringLiteral("the panel's presets were not read from the unit (LOAD FROM UNIT first)"));
    // A name being typed is the user's action.
    if (w_.nameEdit && w_.nameEdit->isVisible())
        return errAnswer(QStringLiteral("busy: a preset name is being edited on the panel"));
    const int record = qor::DisplayToRecord(displayIndex);
    if (displayIndex < qor::InternalPresets) {
        w_.memory.scrollToPreset(displayIndex + 1);
        w_.PlaceElevator();
        w_.ShowPresetList();
    }
    if (w_.model.select(record, QString()) != 0 || w_.ops.activationRefusals() > 0) {
        if (w_.Comm1.lost())
            return errAnswer(linkLostText());
        return errAnswer(QStringLiteral("the unit did not take preset %1").arg(qor::presetNumberText(displayIndex)));
    }
    return okAnswer(qor::presetNowPlaying(displayIndex, w_.memory.presets[record]));
}

QByteArray PanelControl::status()
{
    if (!w_.unitConnected())
        return errAnswer(QStringLiteral("the panel has no connection to the unit"));
    return statusAnswer(w_.session, QStringLiteral("panel"));
}
