// Where the program's controls are on the screen, for tests that drive it with real
// input: with QOR_WIDGET_MAP=<file> set, the program keeps <file> up to date with the
// global geometry of its visible windows and widgets, so a test clicks a control by
// its name or text wherever the fonts of the machine have put it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;

namespace qor {

class WidgetMap : public QObject {
    Q_OBJECT
public:
    // Writes the map to path, again (debounced) after any widget was shown, hidden,
    // moved, resized or laid out anew. Watches the whole application.
    explicit WidgetMap(const QString& path, QObject* parent = nullptr);
    ~WidgetMap() override;

    // Installs a map on the application when QOR_WIDGET_MAP names a file; otherwise
    // does nothing. Call once after the QApplication is made.
    static WidgetMap* installFromEnvironment();

    // The map as JSON, of the visible top-level windows and their visible widgets:
    //   {"windows": [{"id", "class", "name", "title", "x", "y", "w", "h", "ratio",
    //                 "widgets": [{"path", "name", "class", "text", "x", "y", "w", "h", "wx", "wy"}]}]}
    // id: the native window's id (on X11 the X window id), 0 if it has none yet;
    // x, y, w, h: global geometry; wx, wy: position inside the top-level window;
    // all in the screen's own pixels, as the window system counts them (the layout's
    // scaled by ratio, the window's device pixel ratio);
    // path: the object names from the window down, "/"-separated (a nameless
    // widget is "<class>#<index among its parent's widget children>").
    // text: a button's or label's text, a group box's title ("" for others).
    static QByteArray describe();

    // Writes the map now, through a temporary file renamed over path. False when
    // the file could not be written.
    bool writeNow();

    QString path() const { return path_; }
    int writes() const { return writes_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString path_;
    QTimer timer_;
    int writes_ = 0;
};

}  // namespace qor
