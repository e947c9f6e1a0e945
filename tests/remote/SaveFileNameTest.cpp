// SAVE TO FILE through the real file dialog: the name typed without an ending gets
// the ending of the filter chosen, a typed ending stays, and the file holds what the
// filter says.
#include "PanelRig.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

#include <functional>

namespace {

// Acts on the file dialog as soon as it is open: the folder chosen, the filter picked
// with the arrow keys in its list (ups and downs from the first), the name typed, Save.
void answerFileDialog(const QString& folder, const std::vector<Qt::Key>& filterKeys, const QString& typed,
                      bool* answered)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        poll->stop();
        poll->deleteLater();
        auto* types = dlg->findChild<QComboBox*>("fileTypeCombo");
        auto* name = dlg->findChild<QLineEdit*>("fileNameEdit");
        if (!types || !name) {
            dlg->reject();
            return;
        }
        dlg->setDirectory(folder);
        for (Qt::Key k : filterKeys)
            QTest::keyClick(types, k);
        name->setFocus();
        QTest::keyClicks(name, typed);
        *answered = true;
        QMetaObject::invokeMethod(dlg, "accept");  // what the Save button does
    });
    poll->start();
}

struct NameCase {
    std::vector<Qt::Key> filterKeys;
    const char* typed;
    const char* written;
    int size;
};

class PanelFileNames : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(rig.start()); }
    PanelRig rig;
};

TEST_F(PanelFileNames, EndingFollowsTheChosenFilter)
{
    const NameCase cases[] = {
        {{}, "all", "all.qor", 12816},
        {{Qt::Key_Down}, "card", "card.qsm", 816},
        {{Qt::Key_Down, Qt::Key_Down}, "single", "single.qsp", 128},
        {{Qt::Key_Down, Qt::Key_Up}, "back", "back.qor", 12816},
        {{Qt::Key_Down}, "card.qor", "card.qor", 816},
        {{Qt::Key_Down, Qt::Key_Down}, "one.bak", "one.bak", 128},
        {{}, "all.qsm", "all.qsm", 12816},
        {{Qt::Key_Down}, "studio.2", "studio.2", 816},
    };
    QTemporaryDir out;
    for (const NameCase& c : cases) {
        bool answered = false;
        answerFileDialog(out.path(), c.filterKeys, QString::fromLatin1(c.typed), &answered);
        PanelRig::click(rig.w->saveDiskButton);
        ASSERT_TRUE(answered) << c.typed;
        const QFileInfo written(out.filePath(QString::fromLatin1(c.written)));
        EXPECT_TRUE(written.exists()) << c.typed << " -> " << QDir(out.path()).entryList(QDir::Files).join(' ').toStdString();
        EXPECT_EQ(written.size(), c.size) << c.typed;
        QFile::remove(written.filePath());
    }
    EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files).isEmpty()) << "files under other names";
}

}  // namespace
