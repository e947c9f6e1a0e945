// What a screen reader is told about a drawn control: a skinned picture has no role,
// name or value of its own, so the window that draws it says what it is here, and
// the factory installed by drawnControlClass() hands that to Qt's accessibility.
#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

namespace qor::access {

// Called by a drawn control's constructor with its class name (Q_OBJECT's): from then
// on every control of that class, or derived from it, is read through what describe()
// and the setters below say. Registered before any control exists, so Qt never makes
// a plain interface for one first.
void drawnControlClass(const char* className);

// The control's role and name; both may change later (the name with rename()).
void describe(QWidget* control, QAccessible::Role role, const QString& name, const QString& description = {});
void rename(QWidget* control, const QString& name);
// A slider or progress bar: the value as the window shows it, and where it stands.
void setValue(QWidget* control, const QString& shown, int position, int minimum, int maximum);
// A check box, radio button or switch.
void setChecked(QWidget* control, bool checked);
// A list item that is the current one.
void setSelected(QWidget* control, bool selected);

} // namespace qor::access
