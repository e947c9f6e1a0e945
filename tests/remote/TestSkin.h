#pragma once
// A small main-window skin for the window tests: flat colours so that pixels tell
// which bitmap a control shows, and a layout the tests know.
#include <QColor>
#include <QImage>
#include <QMap>
#include <QRect>
#include <QString>

namespace testskin {

inline const QColor Unselect(30, 30, 30);
inline const QColor Select(200, 200, 200);
inline const QColor Inactive(200, 0, 0);
inline const QColor Armed(0, 200, 0);  // select bitmap at the paste button's xyu point

inline QRect device(int i) { return QRect(10 + i * 55, 20, 50, 60); }  // 10..759
inline QRect presetRow(int i) { return QRect(10, 100 + i * 14, 190, 13); }
inline QRect exitButton() { return QRect(740, 2, 40, 15); }
inline QRect scrollUp() { return QRect(210, 100, 20, 10); }
inline QRect scrollDown() { return QRect(210, 380, 20, 10); }
inline QRect copyButton() { return QRect(550, 110, 40, 16); }
inline QRect pasteButton() { return QRect(600, 110, 40, 16); }
inline QRect nameEditButton() { return QRect(500, 110, 40, 16); }
// Inside a module image: on/off at the top, edit in the middle, the rest drags.
inline QPoint onOffPoint() { return {25, 8}; }
inline QPoint editPoint() { return {25, 30}; }
inline QPoint dragPoint() { return {25, 55}; }

// Writes qor.ini and the bitmaps into dir. Keys in `set` ("Section/key" -> value)
// replace or add values; an empty value removes the key. `skip` names bitmap
// files not to write.
void write(const QString& dir, const QMap<QString, QString>& set = {}, const QStringList& skip = {},
           bool crlf = false, bool indexed = false);

} // namespace testskin
