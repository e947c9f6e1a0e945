// The main window and the unit: the connection cover, redrawing what the model changed,
// and what the transfers ask of the window.
#include "remote/TLQForm.h"

#include "remote/RemoteDialogs.h"
#include "remote/RemoteEditors.h"

#include <QApplication>
#include <QPainter>

using namespace qor;

namespace {

// Opaque, so nothing of the cover's picture shows under the message; near the dimmed
// picture it replaces.
const QColor NotConnectedBackground(12, 13, 15);

}  // namespace

void TTLQForm::setUnitConnected(bool connected, std::vector<ProbeTarget> probe)
{
    session.setConnected(connected, std::move(probe));
    // Unchanged state emits nothing; the row still needs its cover drawn.
    if (!connected)
        model.followConnection(false);
}

void TTLQForm::modelChanged(int parts)
{
    // An editor open on a preset the unit no longer plays, or cannot hear of, would send
    // its knobs to whatever the unit plays next.
    if ((parts & PanelModel::CloseEditors) && editors_)
        editors_->closeAll();
    if (parts & PanelModel::Scroll)
        PlaceElevator();
    if (parts & PanelModel::List)
        ShowPresetList();
    if ((parts & PanelModel::Chain) && current())
        ShowModuleChain();  // draws the name box too
    else if (parts & PanelModel::Name)
        drawNameLabel();
    if (parts & PanelModel::Cover)
        drawCover();
    if ((parts & PanelModel::Editors) && editors_)
        editors_->refresh();
}

void TTLQForm::drawCover()
{
    if (!inactiveCover)
        return;
    if (Link.connected) {
        inactiveCover->drawFrom(bmpInactive_);
        inactiveCover->setShownText(QString());
        if (current()) {
            inactiveCover->hide();
            showKeyFocus();  // back round the module it was on
            return;
        }
    } else {
        // Where the panel looks for the unit, alone: the cover's own picture carries a
        // message of its own (no preset selected), which must not show through this one.
        const QStringList where = session.searchedLabels();
        const QString text = QStringLiteral("NOT CONNECTED\nLooking for the QOR digital on %1")
                                 .arg(where.isEmpty() ? Comm1.portLabel() : where.join(QStringLiteral(", ")));
        inactiveCover->drawFrom(bmpInactive_);
        inactiveCover->setShownText(text);
        inactiveCover->paintOnPicture([&](QPainter& p) {
            const QRect r(QPoint(0, 0), inactiveCover->size());
            p.fillRect(r, NotConnectedBackground);
            p.setPen(Qt::white);
            QFont f = font();
            f.setBold(true);
            p.setFont(f);
            p.drawText(r.adjusted(8, 4, -8, -4), Qt::AlignCenter | Qt::TextWordWrap, text);
        });
    }
    inactiveCover->show();
    inactiveCover->raise();
    showKeyFocus();  // the keyboard's frame goes round the cover, over it
}

// ---- what the transfers ask of the window ----

TTLQForm::Answer TTLQForm::MessageBox(const QString& text, const QString& caption, Icon icon, Buttons buttons)
{
    RemoteDialogs::Icon i = RemoteDialogs::Icon::Information;
    switch (icon) {
    case Icon::Error: i = RemoteDialogs::Icon::Error; break;
    case Icon::Warning: i = RemoteDialogs::Icon::Warning; break;
    case Icon::Information:
    case Icon::Question: i = RemoteDialogs::Icon::Information; break;
    }
    const bool yesNo = buttons == Buttons::YesNo;
    const bool ok = dialogs_.message(this, caption, text, i, yesNo);
    if (!yesNo)
        return Answer::Ok;
    return ok ? Answer::Yes : Answer::No;
}

bool TTLQForm::ChooseFile(FileDialog kind, QString& path, int& filter)
{
    return dialogs_.chooseFile(this, kind == FileDialog::Save, path, filter);
}

void TTLQForm::SetHourglass(bool on)
{
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}
