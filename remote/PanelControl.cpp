#include "remote/PanelControl.h"

#include "control/StatusAnswer.h"
#include "panel/PanelModel.h"
#include "remote/TLQForm.h"

using namespace qor::control;

PanelControl::PanelControl(TTLQForm& window, QObject* parent)
    : QObject(parent), w_(window), model_(window.model), dispatcher_(model_.session.comm), server_(dispatcher_)
{
    dispatcher_.recall = [this](int preset) { return recall(preset); };
    dispatcher_.status = [this] { return status(); };
    // The name box shows what plays; its tooltip tells who asked for it last.
    connect(&dispatcher_, &ControlDispatcher::logged, &w_, &TTLQForm::tellRequest);
    // Requests still queued are told the program ends rather than finding the socket closed.
    connect(&w_, &TTLQForm::ending, &dispatcher_, &ControlDispatcher::ending);
    server_.followSession(model_.session);
}

QByteArray PanelControl::recall(int displayIndex)
{
    QString answer = model_.recallRefusal();
    if (answer.isEmpty() && w_.nameBeingEdited())
        answer = QStringLiteral("busy: a preset name is being edited on the panel");
    if (!answer.isEmpty())
        return errAnswer(answer);
    return model_.recall(displayIndex, &answer) ? okAnswer(answer) : errAnswer(answer);
}

QByteArray PanelControl::status()
{
    if (!model_.session.gate.connected)
        return errAnswer(QStringLiteral("the panel has no connection to the unit"));
    return statusAnswer(model_.session, QStringLiteral("panel"));
}
