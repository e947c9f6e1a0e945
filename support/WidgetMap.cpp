#include "support/WidgetMap.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScreen>
#include <QWidget>

#include <cmath>

#include <cstdio>
#include <unistd.h>

namespace qor {

namespace {

// Long enough to fold a burst of layout events into one write, short enough that a
// test waiting for a window finds its controls at once.
constexpr int DebounceMs = 30;

// "&Save" as shown: "Save"; "&&" stays one "&".
QString withoutMnemonic(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

QString textOf(const QWidget* w)
{
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return withoutMnemonic(b->text());
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(w))
        return withoutMnemonic(g->title());
    return {};
}

QString nameOf(const QWidget* w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    // Nameless: its class and its place among the parent's widgets.
    int index = 0;
    if (const QObject* parent = w->parent()) {
        for (const QObject* sibling : parent->children()) {
            if (sibling == w)
                break;
            if (sibling->isWidgetType())
                ++index;
        }
    }
    return QStringLiteral("%1#%2").arg(QString::fromLatin1(w->metaObject()->className())).arg(index);
}

// Widgets are laid out in device-independent pixels; the window system (and a test's
// input) counts the screen's own. Scaled about the screen's origin, as Qt maps them.
struct Native {
    QPoint origin;
    qreal ratio = 1.0;

    int length(int v) const { return static_cast<int>(std::lround(v * ratio)); }
    QPoint point(QPoint p) const { return origin + QPoint(length(p.x() - origin.x()), length(p.y() - origin.y())); }
};

Native nativeOf(const QWidget* window)
{
    Native n;
    n.ratio = window->devicePixelRatioF();
    if (const QScreen* screen = window->screen())
        n.origin = screen->geometry().topLeft();
    return n;
}

void addWidgets(const QWidget* parent, const QWidget* window, const Native& native, const QString& path,
                QJsonArray& out)
{
    for (const QObject* child : parent->children()) {
        if (!child->isWidgetType())
            continue;
        const auto* w = static_cast<const QWidget*>(child);
        if (w->isWindow() || !w->isVisible())
            continue;
        const QString here = path + u'/' + nameOf(w);
        const QPoint global = native.point(w->mapToGlobal(QPoint(0, 0)));
        const QPoint inWindow = w->mapTo(window, QPoint(0, 0));
        out.append(QJsonObject{
            {QStringLiteral("path"), here},
            {QStringLiteral("name"), w->objectName()},
            {QStringLiteral("class"), QString::fromLatin1(w->metaObject()->className())},
            {QStringLiteral("text"), textOf(w)},
            {QStringLiteral("x"), global.x()},
            {QStringLiteral("y"), global.y()},
            {QStringLiteral("w"), native.length(w->width())},
            {QStringLiteral("h"), native.length(w->height())},
            {QStringLiteral("wx"), native.length(inWindow.x())},
            {QStringLiteral("wy"), native.length(inWindow.y())},
        });
        addWidgets(w, window, native, here, out);
    }
}

bool watchedEvent(QEvent::Type type)
{
    switch (type) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::LayoutRequest:
    case QEvent::WindowTitleChange:
    case QEvent::ParentChange:
        return true;
    default:
        return false;
    }
}

}  // namespace

WidgetMap::WidgetMap(const QString& path, QObject* parent) : QObject(parent), path_(path)
{
    timer_.setSingleShot(true);
    timer_.setInterval(DebounceMs);
    connect(&timer_, &QTimer::timeout, this, &WidgetMap::writeNow);
    if (qApp)
        qApp->installEventFilter(this);
    timer_.start();
}

WidgetMap::~WidgetMap()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

WidgetMap* WidgetMap::installFromEnvironment()
{
    const QString path = qEnvironmentVariable("QOR_WIDGET_MAP");
    if (path.isEmpty() || !qApp)
        return nullptr;
    return new WidgetMap(path, qApp);
}

QByteArray WidgetMap::describe()
{
    QJsonArray windows;
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        QJsonArray widgets;
        const Native native = nativeOf(top);
        addWidgets(top, top, native, nameOf(top), widgets);
        const QPoint at = native.point(top->geometry().topLeft());
        windows.append(QJsonObject{
            {QStringLiteral("id"), static_cast<double>(top->internalWinId())},
            {QStringLiteral("class"), QString::fromLatin1(top->metaObject()->className())},
            {QStringLiteral("name"), top->objectName()},
            {QStringLiteral("title"), top->windowTitle()},
            {QStringLiteral("x"), at.x()},
            {QStringLiteral("y"), at.y()},
            {QStringLiteral("w"), native.length(top->width())},
            {QStringLiteral("h"), native.length(top->height())},
            {QStringLiteral("ratio"), native.ratio},
            {QStringLiteral("widgets"), widgets},
        });
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("windows"), windows}}).toJson(QJsonDocument::Indented);
}

bool WidgetMap::writeNow()
{
    timer_.stop();
    // A reader sees the old map or the new one, never half of one. No sync to disk:
    // the map is for a test reading it now, not for after a crash.
    const QString tmp = path_ + QStringLiteral(".tmp-%1").arg(::getpid());
    const QByteArray data = describe();
    {
        QFile f(tmp);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) {
            f.remove();
            return false;
        }
        f.close();
        if (f.error() != QFileDevice::NoError) {
            f.remove();
            return false;
        }
    }
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path_).constData()) != 0) {
        QFile::remove(tmp);
        return false;
    }
    ++writes_;
    return true;
}

bool WidgetMap::eventFilter(QObject* watched, QEvent* event)
{
    // Not restarted by every event: a stream of moves (a drag) still gets a write
    // each interval.
    if (timer_.isActive() || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    // A visible child widget deleted goes without a Hide event: its parent is told.
    if (watchedEvent(event->type()) ||
        (event->type() == QEvent::ChildRemoved && static_cast<QChildEvent*>(event)->child()->isWidgetType()))
        timer_.start();
    return QObject::eventFilter(watched, event);
}

}  // namespace qor
