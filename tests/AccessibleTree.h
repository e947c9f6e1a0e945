#pragma once
// A window as a screen reader finds it: walked from its own accessible interface
// through the children QAccessible reports, nothing taken from the widgets directly.
#include <QAccessible>
#include <QMap>
#include <QWidget>

struct AccessibleFound {
    QAccessible::Role role = QAccessible::NoRole;
    QString name, value;
    QAccessible::State state;
    bool hasValueInterface = false;
};

inline void walkAccessible(QAccessibleInterface* iface, QMap<QObject*, AccessibleFound>& out, int depth = 0)
{
    if (!iface || !iface->isValid() || depth > 20)
        return;
    AccessibleFound f;
    f.role = iface->role();
    f.name = iface->text(QAccessible::Name);
    f.value = iface->text(QAccessible::Value);
    f.state = iface->state();
    f.hasValueInterface = iface->valueInterface() != nullptr;
    if (QObject* o = iface->object())
        out.insert(o, f);
    for (int i = 0; i < iface->childCount(); ++i)
        walkAccessible(iface->child(i), out, depth + 1);
}

inline QMap<QObject*, AccessibleFound> accessibleTree(QWidget* window)
{
    QMap<QObject*, AccessibleFound> out;
    walkAccessible(QAccessible::queryAccessibleInterface(window), out);
    return out;
}
