#pragma once
// Captions cut off at the font in use: each label, button, check box, radio button,
// group box title and list of a window is measured against the place it was given, the
// parent it lies in and the controls stacked above it. Hidden widgets are left out, so a
// tab control's pages are walked one at a time.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>

#include <optional>

namespace captionfit {

// Shown whenever the window is (a tab control shows one page at a time).
inline bool shownWith(const QWidget* w, const QWidget* window) { return w->isVisibleTo(window); }

inline QString describe(const QWidget* w, const QString& text, QSize need)
{
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                   : w->objectName();
    return QStringLiteral("%1 \"%2\": needs %3 x %4, has %5 x %6")
        .arg(name, text)
        .arg(need.width())
        .arg(need.height())
        .arg(w->width())
        .arg(w->height());
}

inline bool fits(QSize need, QSize has) { return need.width() <= has.width() && need.height() <= has.height(); }

// The text of a button without its mnemonic marks.
inline QString shownText(QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// What a caption widget needs and where, in its own coordinates, that room lies.
struct Need {
    QString text;
    QSize size;
    QRect at;
};

inline std::optional<Need> captionNeed(const QWidget* w)
{
    const QFontMetrics fm(w->font());
    const int frame = w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
    const auto placed = [w](Qt::Alignment a, QSize size, QRect within) {
        return QStyle::alignedRect(w->layoutDirection(), a, size, within);
    };
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().isEmpty())
            return std::nullopt;
        const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        if (l->wordWrap()) {
            // Wrapped: every word must fit a line, and all lines the height.
            const QSize size = fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, l->text()).size();
            return Need{l->text(), size, placed(l->alignment(), size, room)};
        }
        const QSize size = l->sizeHint();
        return Need{l->text(), size, placed(l->alignment(), size, l->rect())};
    }
    if (auto* b = qobject_cast<const QPushButton*>(w)) {
        // Many styles ask for a minimum button width; what counts is the text inside.
        const QString text = shownText(b->text());
        const int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
        const QSize size(fm.horizontalAdvance(text) + margin + 2 * frame, fm.height() + 2 * frame);
        return Need{text, size, placed(Qt::AlignCenter, size, b->rect())};
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        // The size hint keeps a small margin after the text; only the text itself must
        // stay clear of the controls above.
        auto* b = static_cast<const QAbstractButton*>(w);
        const QString text = shownText(b->text());
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        const bool radio = qobject_cast<const QRadioButton*>(w);
        const QRect contents = b->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &opt, b);
        const QSize size(b->sizeHint().width(), fm.height());
        return Need{text, size, QRect(0, 0, contents.left() + fm.horizontalAdvance(text), b->height())};
    }
    if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        if (g->title().isEmpty())
            return std::nullopt;
        const QSize size(g->minimumSizeHint().width(), fm.height());
        return Need{g->title(), size, QRect(QPoint(0, 0), size)};
    }
    if (auto* c = qobject_cast<const QComboBox*>(w)) {
        // The box's own size hint comes from its widest item.
        const QSize size(c->sizeHint().width(), fm.height() + 2 * frame);
        return Need{c->currentText(), size, placed(Qt::AlignLeft | Qt::AlignVCenter, size, c->rect())};
    }
    return std::nullopt;
}

// Shown siblings stacked above w that cover part of `area` (in w's coordinates), and the
// parent's edge when `area` runs past it.
inline QStringList covering(const QWidget* w, QRect area, const QWidget* window)
{
    QStringList out;
    const QWidget* parent = w->parentWidget();
    if (!parent || w == window)
        return out;
    const QRect inParent = area.translated(w->pos());
    if (!parent->rect().contains(inParent))
        out << QStringLiteral("runs past its parent");
    const QObjectList& siblings = parent->children();
    for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(w)) + 1; i < siblings.size(); ++i) {
        auto* s = qobject_cast<const QWidget*>(siblings[i]);
        if (s && !s->isWindow() && shownWith(s, window) && s->geometry().intersects(inParent))
            out << QStringLiteral("covered by %1").arg(s->objectName().isEmpty() ? s->metaObject()->className()
                                                                                   : s->objectName());
    }
    return out;
}

inline QStringList clippedCaptions(const QWidget* window)
{
    QStringList out;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !shownWith(w, window))
            continue;
        const std::optional<Need> need = captionNeed(w);
        if (!need)
            continue;
        if (!fits(need->size, w->size()))
            out << describe(w, need->text, need->size);
        for (const QString& c : covering(w, need->at & w->rect(), window))
            out << describe(w, need->text, need->size) + QStringLiteral(", ") + c;
    }
    return out;
}

} // namespace captionfit
