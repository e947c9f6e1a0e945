#include "support/AccessibleControl.h"

#include <QAccessibleWidget>
#include <QSet>
#include <QVariant>
#include <QWidget>

namespace qor::access {

namespace {

// Kept on the widget itself, so that the description lives and dies with it and a
// cached interface always reads the latest.
constexpr const char* RoleProperty = "qorAccessibleRole";
constexpr const char* ValueProperty = "qorAccessibleValue";
constexpr const char* PositionProperty = "qorAccessiblePosition";
constexpr const char* MinimumProperty = "qorAccessibleMinimum";
constexpr const char* MaximumProperty = "qorAccessibleMaximum";
constexpr const char* CheckedProperty = "qorAccessibleChecked";
constexpr const char* SelectedProperty = "qorAccessibleSelected";

class DrawnControl : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit DrawnControl(QWidget* w) : QAccessibleWidget(w) {}

    // A control nobody described (a background picture) is plain client area.
    QAccessible::Role role() const override
    {
        const QVariant r = widget()->property(RoleProperty);
        return r.isValid() ? QAccessible::Role(r.toInt()) : QAccessible::Client;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return widget()->property(ValueProperty).toString();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const QVariant checked = widget()->property(CheckedProperty);
        if (checked.isValid()) {
            s.checkable = true;
            s.checked = checked.toBool();
        }
        const QVariant selected = widget()->property(SelectedProperty);
        if (selected.isValid()) {
            s.selectable = true;
            s.selected = selected.toBool();
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::ValueInterface && widget()->property(PositionProperty).isValid())
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // Read only: the controls are turned with their own keys, never by the reader.
    QVariant currentValue() const override { return widget()->property(PositionProperty); }
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return widget()->property(MaximumProperty); }
    QVariant minimumValue() const override { return widget()->property(MinimumProperty); }
    QVariant minimumStepSize() const override { return 1; }
};

QSet<QString>& drawnClasses()
{
    static QSet<QString> classes;
    return classes;
}

// Qt asks with the object's class name first, then each base class's.
QAccessibleInterface* drawnControlFactory(const QString& className, QObject* object)
{
    auto* w = qobject_cast<QWidget*>(object);
    if (!w || !drawnClasses().contains(className))
        return nullptr;
    return new DrawnControl(w);
}

// Events are only worth building while a reader listens; building one also caches the
// control's interface, which must not happen before the control is described.
void tell(QWidget* control, QAccessible::Event what)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent e(control, what);
    QAccessible::updateAccessibility(&e);
}

} // namespace

void drawnControlClass(const char* className)
{
    static const bool installed = [] {
        QAccessible::installFactory(drawnControlFactory);
        return true;
    }();
    (void)installed;
    drawnClasses().insert(QString::fromLatin1(className));
}

void describe(QWidget* control, QAccessible::Role role, const QString& name, const QString& description)
{
    control->setProperty(RoleProperty, int(role));
    control->setAccessibleName(name);
    control->setAccessibleDescription(description);
    // With a reader listening, Qt may have made a plain interface while the control was
    // still being built as a QWidget; the reader must get this one.
    if (QAccessible::isActive()) {
        QAccessibleInterface* cached = QAccessible::queryAccessibleInterface(control);
        if (cached && !dynamic_cast<DrawnControl*>(cached)) {
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cached));
            QAccessible::queryAccessibleInterface(control);
        }
    }
}

void rename(QWidget* control, const QString& name)
{
    if (control->accessibleName() == name)
        return;
    control->setAccessibleName(name);  // Qt tells a listening reader itself
}

void setValue(QWidget* control, const QString& shown, int position, int minimum, int maximum)
{
    const bool changed = control->property(ValueProperty).toString() != shown ||
                         control->property(PositionProperty) != QVariant(position);
    control->setProperty(ValueProperty, shown);
    control->setProperty(PositionProperty, position);
    control->setProperty(MinimumProperty, minimum);
    control->setProperty(MaximumProperty, maximum);
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent e(control, position);
        QAccessible::updateAccessibility(&e);
    }
}

void setChecked(QWidget* control, bool checked)
{
    const QVariant before = control->property(CheckedProperty);
    control->setProperty(CheckedProperty, checked);
    if (before != QVariant(checked) && QAccessible::isActive()) {
        QAccessible::State s;
        s.checked = true;
        QAccessibleStateChangeEvent e(control, s);
        QAccessible::updateAccessibility(&e);
    }
}

void setSelected(QWidget* control, bool selected)
{
    const QVariant before = control->property(SelectedProperty);
    control->setProperty(SelectedProperty, selected);
    if (before != QVariant(selected))
        tell(control, selected ? QAccessible::SelectionAdd : QAccessible::SelectionRemove);
}

} // namespace qor::access
