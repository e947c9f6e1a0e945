// The widget map the real-X tests read to find controls: its content for known
// widgets, its atomic replacement, and its rewrite after a change of geometry. Run
// twice: at device pixel ratio 1 and, under QT_SCALE_FACTOR=2, at 2 (suffix .x2),
// where the map counts the screen's pixels, not the layout's.
#include "support/WidgetMap.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Returns an empty object when the file is missing or not valid JSON. Polling callers can
// therefore treat a map still being written the same as one not written yet.
QJsonObject readMap(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Linear search of the "windows" array by "name". It returns an empty object when no window has
// that name, which the tests use as "absent".
QJsonObject windowNamed(const QJsonObject& map, const QString& name)
{
    for (const auto& w : map.value(QStringLiteral("windows")).toArray())
        if (w.toObject().value(QStringLiteral("name")).toString() == name)
            return w.toObject();
    return {};
}

// Same search over a window's "widgets" array, keyed by a slash-joined path such as
// "Top/Group/tick".
QJsonObject widgetAt(const QJsonObject& window, const QString& path)
{
    for (const auto& w : window.value(QStringLiteral("widgets")).toArray())
        if (w.toObject().value(QStringLiteral("path")).toString() == path)
            return w.toObject();
    return {};
}

// A length of the layout in the screen's pixels.
int px(const QWidget& w, int v)
{
    // Converts layout pixels to screen pixels, rounding half away from zero. At ratio 2, a width
    // of 25 gives 50; at ratio 1.5, 25 gives 37.5, which rounds to 38.
    return static_cast<int>(std::lround(v * w.devicePixelRatioF()));
}

// Polls done, letting the event loop run in 10 ms slices with 5 ms sleeps between them. Showing
// windows and writing the map both happen through events, so without processEvents nothing would
// change. Returns false once ms (5 s by default) have passed.
bool waitFor(const std::function<bool()>& done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

// A window with a named button, a nameless label, a group box with a check box, and
// a hidden button.
struct Form {
    // The children below are created with top as parent, so Qt deletes them with top. The raw
    // pointers are for the tests to reach them and own nothing.
    QWidget top;
    QPushButton* ok;
    QLabel* note;
    QGroupBox* box;
    QCheckBox* tick;
    QPushButton* hidden;

    Form()
    {
        top.setObjectName(QStringLiteral("Top"));
        top.setWindowTitle(QStringLiteral("Map test"));
        top.setGeometry(120, 90, 300, 200);
        // In "&Save && go" the single & marks a mnemonic and && is a literal ampersand, so the map
        // should show "Save & go".
        ok = new QPushButton(QStringLiteral("&Save && go"), &top);
        ok->setObjectName(QStringLiteral("okButton"));
        ok->setGeometry(10, 20, 80, 25);
        // No object name is set here, so the map has to name the label by class and place.
        note = new QLabel(QStringLiteral("Hello"), &top);
        note->setGeometry(100, 20, 60, 17);
        box = new QGroupBox(QStringLiteral(" Frequency "), &top);
        box->setObjectName(QStringLiteral("Group"));
        box->setGeometry(10, 60, 200, 100);
        tick = new QCheckBox(QStringLiteral("On"), box);
        tick->setObjectName(QStringLiteral("tick"));
        tick->setGeometry(8, 30, 100, 17);
        hidden = new QPushButton(QStringLiteral("Hidden"), &top);
        hidden->setObjectName(QStringLiteral("hiddenButton"));
        // Hidden before top is shown, so it stays hidden when top appears, and the map must leave
        // it out.
        hidden->hide();
    }

    bool show()
    {
        top.show();
        // Waits until the window sits at the requested 120,90, because the geometry checks assume
        // that exact position.
        return waitFor([&] { return top.isVisible() && top.geometry().topLeft() == QPoint(120, 90); });
    }
};

TEST(WidgetMap, DescribesVisibleWidgetsWithGlobalGeometryAndText)
{
    Form form;
    ASSERT_TRUE(form.show());
    const QJsonObject map = QJsonDocument::fromJson(qor::WidgetMap::describe()).object();
    const QJsonObject top = windowNamed(map, QStringLiteral("Top"));
    ASSERT_FALSE(top.isEmpty());
    EXPECT_EQ(top.value("title").toString(), QStringLiteral("Map test"));
    EXPECT_EQ(top.value("class").toString(), QStringLiteral("QWidget"));
    // The ratio is compared exactly, since both sides come from the same devicePixelRatioF value.
    EXPECT_EQ(top.value("ratio").toDouble(), form.top.devicePixelRatioF());
    if (qEnvironmentVariableIntValue("QT_SCALE_FACTOR") == 2) {
        EXPECT_EQ(top.value("ratio").toDouble(), 2.0);
    }
    const int x = top.value("x").toInt(), y = top.value("y").toInt();
    const QPoint origin = form.top.screen()->geometry().topLeft();
    // Global x is the screen origin plus the scaled offset from that origin. At ratio 2 on a
    // screen at 0,0, x is 240.
    EXPECT_EQ(x, origin.x() + px(form.top, 120 - origin.x()));
    EXPECT_EQ(y, origin.y() + px(form.top, 90 - origin.y()));
    EXPECT_EQ(top.value("w").toInt(), px(form.top, 300));
    EXPECT_EQ(top.value("h").toInt(), px(form.top, 200));

    const QJsonObject ok = widgetAt(top, QStringLiteral("Top/okButton"));
    ASSERT_FALSE(ok.isEmpty());
    EXPECT_EQ(ok.value("class").toString(), QStringLiteral("QPushButton"));
    EXPECT_EQ(ok.value("text").toString(), QStringLiteral("Save & go"));  // as shown, no mnemonic marks
    // wx and wy count from the window's corner; x and y are global, which is the window's x and y
    // plus the same offset.
    EXPECT_EQ(ok.value("wx").toInt(), px(form.top, 10));
    EXPECT_EQ(ok.value("wy").toInt(), px(form.top, 20));
    EXPECT_EQ(ok.value("x").toInt(), x + px(form.top, 10));
    EXPECT_EQ(ok.value("y").toInt(), y + px(form.top, 20));
    EXPECT_EQ(ok.value("w").toInt(), px(form.top, 80));
    EXPECT_EQ(ok.value("h").toInt(), px(form.top, 25));

    // A nameless widget by its class and place among its parent's widgets.
    const QJsonObject note = widgetAt(top, QStringLiteral("Top/QLabel#1"));
    EXPECT_EQ(note.value("text").toString(), QStringLiteral("Hello"));
    // A nameless widget's "name" field is empty (or absent, which reads as empty too).
    EXPECT_EQ(note.value("name").toString(), QString());

    EXPECT_EQ(widgetAt(top, QStringLiteral("Top/Group")).value("text").toString(), QStringLiteral(" Frequency "));
    const QJsonObject tick = widgetAt(top, QStringLiteral("Top/Group/tick"));
    // The check box at 8,30 inside the group box at 10,60 lands at 18,90. The offset is counted
    // from the window, not from its parent.
    EXPECT_EQ(tick.value("wx").toInt(), px(form.top, 18));
    EXPECT_EQ(tick.value("wy").toInt(), px(form.top, 90));
    EXPECT_EQ(tick.value("x").toInt(), x + px(form.top, 18));

    // Hidden widgets are left out entirely rather than listed as hidden.
    EXPECT_TRUE(widgetAt(top, QStringLiteral("Top/hiddenButton")).isEmpty());
}

TEST(WidgetMap, HiddenWindowsAreLeftOut)
{
    Form form;
    // The form is built but never shown, so its window must not appear.
    const QJsonObject map = QJsonDocument::fromJson(qor::WidgetMap::describe()).object();
    EXPECT_TRUE(windowNamed(map, QStringLiteral("Top")).isEmpty());
}

TEST(WidgetMap, ReplacesTheFileWholeAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("widgets.json"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100000, 'x'));  // longer than the map: a write in place would leave a tail
    }
    Form form;
    ASSERT_TRUE(form.show());
    qor::WidgetMap map(path);
    // writeNow writes synchronously and reports success.
    ASSERT_TRUE(map.writeNow());
    EXPECT_FALSE(windowNamed(readMap(path), QStringLiteral("Top")).isEmpty());
    // Only the map itself remains: the new contents replaced the 100000-byte file whole, and any
    // temporary file is gone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("widgets.json")});
}

TEST(WidgetMap, WriteIntoAMissingFolderFailsAndCreatesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qor::WidgetMap map(dir.filePath(QStringLiteral("no/such/folder/widgets.json")));
    EXPECT_FALSE(map.writeNow());
    // The directory stays empty: no partial folder chain and no temporary file is created.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
}

TEST(WidgetMap, RewrittenAfterAWidgetMovesOrHides)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("widgets.json"));
    Form form;
    // The map is created before the window is shown, so the first write after show comes from its
    // own watching, not from writeNow.
    qor::WidgetMap map(path);
    ASSERT_TRUE(form.show());
    auto okAt = [&](int wx, int wy) {
        const QJsonObject ok = widgetAt(windowNamed(readMap(path), QStringLiteral("Top")), "Top/okButton");
        return !ok.isEmpty() && ok.value("wx").toInt() == px(form.top, wx) && ok.value("wy").toInt() == px(form.top, wy);
    };
    // Until the show reaches the map, okAt is false because readMap or the lookup yields an empty
    // object.
    ASSERT_TRUE(waitFor([&] { return okAt(10, 20); })) << "the shown window never reached the map";

    form.ok->move(40, 50);
    EXPECT_TRUE(waitFor([&] { return okAt(40, 50); })) << "the move never reached the map";

    form.ok->hide();
    EXPECT_TRUE(waitFor([&] {
        const QJsonObject top = windowNamed(readMap(path), QStringLiteral("Top"));
        return !top.isEmpty() && widgetAt(top, "Top/okButton").isEmpty();
    })) << "the hidden button stays in the map";

    // A burst of changes is folded into few writes.
    const int before = map.writes();
    // Fifty moves end at x = 100 + 49 = 149, so the wait below ends only after the last move has
    // been written.
    for (int i = 0; i < 50; ++i)
        form.note->move(100 + i, 20);
    ASSERT_TRUE(waitFor([&] {
        const QJsonObject note = widgetAt(windowNamed(readMap(path), QStringLiteral("Top")), "Top/QLabel#1");
        return note.value("wx").toInt() == px(form.top, 149);
    }));
    // Fifty changes may cost at most three writes.
    EXPECT_LE(map.writes() - before, 3);
}

TEST(WidgetMap, NotInstalledWithoutTheVariable)
{
    qunsetenv("QOR_WIDGET_MAP");
    // Without QOR_WIDGET_MAP, installFromEnvironment installs nothing and returns null.
    EXPECT_EQ(qor::WidgetMap::installFromEnvironment(), nullptr);
}

}  // namespace
