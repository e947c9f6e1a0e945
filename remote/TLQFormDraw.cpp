// The main window's drawing operations: module row, preset list, elevator, wait bar.
#include "remote/TLQForm.h"

#include "modules/ModuleKinds.h"
#include "panel/PresetList.h"
#include "support/AccessibleControl.h"

#include <QLineEdit>
#include <QPainter>

#include <algorithm>

using namespace qor;

void TTLQForm::ShowModuleChain()
{
    // Without the unit the row stays covered: there is nothing its knobs could reach.
    if (!Link.connected && (Comm1.lost() || reconnect.active())) {
        drawCover();
    } else {
        inactiveCover->hide();
        showKeyFocus();  // from round the cover back to its module
    }
    // The row shows what the unit plays: while B plays, the stored chain and switches.
    const PresetRecord* rec = playing();
    if (!rec)
        return;
    for (int i = 0; i < ModuleSlots; ++i) {
        TImageControl* img = moduleImages[i];
        const int kind = rec->chain(i);
        const ModuleKindInfo* k = moduleKindInfo(kind);
        if (!k) {
            // No home image for this kind: the resting picture under the slot itself.
            img->drawFrom(bmpUnselect_);
        } else {
            const QPixmap& picture = PanelModel::moduleOn(*rec, i) ? bmpSelect_ : bmpUnselect_;
            img->drawFrom(picture, deviceRects_[k->homeImage].topLeft());
            if (carriesMarker(kind, i))
                img->paintOnPicture([this](QPainter& p) { p.drawPixmap(blueHandX_, 0, blueHand_); });
        }
        if (!img->onMouseDown) {
            img->onMouseDown = [this](TImageControl* c, QMouseEvent* e) { Image1MouseDown(c, e); };
            img->onMouseMove = [this](TImageControl* c, QMouseEvent* e) { Image1MouseMove(c, e); };
            img->onMouseUp = [this](TImageControl* c, QMouseEvent* e) { Image1MouseUp(c, e); };
        }
    }
    nameEdit->setText(QString::fromLatin1(rec->name().c_str()));
    drawNameLabel();
    accessModules();
}

void TTLQForm::drawNameLabel()
{
    nameLabel->drawFrom(bmpUnselect_);
    QString title = model.title();
    // With nothing selected the box tells that the list's names are not the unit's yet.
    if (title.isEmpty() && !marks.internalKnown())
        title = PlaceholderHint;
    nameLabel->setShownText(title);
    nameLabel->paintOnPicture([&](QPainter& p) {
        p.setFont(nameLabel->font());
        p.setPen(Qt::white);
        p.drawText(QRect(QPoint(0, 0), nameLabel->size()), Qt::AlignLeft | Qt::AlignTop, title);
    });
    if (!title.isEmpty())
        access::rename(nameLabel, title);
}

void TTLQForm::ShowPresetList()
{
    const int unitReported = model.unitReportedRecord();
    for (int i = 0; i < PresetRows; ++i) {
        TImageControl* row = presetRows[i];
        const int rec = presetlist::recordOfRow(i, model.listOffset());
        const bool selected = rec == model.selected();
        const bool bold = rec == unitReported;
        QString text =
            presetlist::rowText(i, model.listOffset(), QString::fromLatin1(memory.presets[rec].name().c_str()));
        if (marks.changed(rec))
            text += " *";  // not yet saved anywhere
        row->drawFrom(selected ? bmpSelect_ : bmpUnselect_);
        row->setShownText(text);
        QFont f = rowFont_;
        f.setBold(bold);
        row->paintOnPicture([&](QPainter& p) {
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRect(textOrigin_, row->size()), Qt::AlignLeft | Qt::AlignTop, text);
        });
    }
    holderLabel->drawFrom(bmpUnselect_);
    QString holder = QString::fromLatin1(memory.holderText().c_str());
    if (marks.holderChanged())
        holder += " *";
    holderLabel->setShownText(holder);
    holderLabel->paintOnPicture([&](QPainter& p) {
        p.setFont(holderLabel->font());
        p.setPen(Qt::white);
        p.drawText(QRect(textOrigin_, holderLabel->size()), Qt::AlignLeft | Qt::AlignTop, holder);
    });
    if (!current() && nameLabel)
        drawNameLabel();
    accessRows();
    showKeyFocus();  // the marked row may have scrolled
}

void TTLQForm::PlaceElevator()
{
    elevator->move(elevator->x(), presetlist::elevatorTop(model.listOffset(), elevatorTop_, elevatorBottom_));
    elevator->update();
}

void TTLQForm::ShowWaitbar(int step, int total)
{
    waitbarStep = step;
    // Drawn afresh every time: a bar that goes back (the card after the presets)
    // must not keep the longer one under it.
    waitbar->drawFrom(bmpUnselect_);
    if (step > 0 && total > 0) {
        const int barWidth = waitbar->width();
        int w = int(int64_t(step) * barWidth / total);
        if (w > barWidth - 1)
            w = barWidth - 1;
        // An empty source rectangle would make QPainter take the whole rest of the bitmap.
        if (w > 0) {
            const QRect r = waitbar->skinRect();
            // The source rectangle counts the bitmap's own pixels: twice as many in a 2x picture.
            const qreal dpr = bmpSelect_.devicePixelRatio();
            waitbar->paintOnPicture([&](QPainter& p) {
                p.drawPixmap(QRectF(0, 0, w, r.height()), bmpSelect_,
                             QRectF(r.left() * dpr, r.top() * dpr, w * dpr, r.height() * dpr));
            });
        }
    }
    waitbar->repaint();
    const int percent = step > 0 && total > 0 ? int(std::min<int64_t>(100, int64_t(step) * 100 / total)) : 0;
    access::setValue(waitbar, QString("%1 %").arg(percent), percent, 0, 100);
}
