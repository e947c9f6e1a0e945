/*
 * Gives each test a fresh TMainForm whose boxes and dialogs go to RecordingDialogs instead of real
 * windows. SetUp makes the shared QApplication first, then the form, and then hands the form a
 * recorder. The fixture keeps only the recorder's Shared state, so a test can set answers and read
 * what was shown after the form has taken ownership of the recorder. TearDown destroys the form
 * before the next test builds another.
 */
#pragma once
// The configuration window with its real widgets, every box and dialog answered by a
// recorder without a modal loop.
#include "config/AboutBox.h"
#include "config/MainForm.h"
#include "config/Poti.h"
#include "config/RadioGroup.h"
#include "config/StartForm.h"
#include "link/Searchu.h"
#include "link/FakePort.h"
#include "link/Frame.h"
#include "sim/Simulator.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QRadioButton>
#include <QSet>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "../AccessibleTree.h"
#include "../CaptionFit.h"
#include "../TestApp.h"

#include <gtest/gtest.h>

using namespace qor::config;

namespace mainformtest {

inline QApplication& app() { return testApp<QApplication>(); }

// Answers every box and dialog without a modal loop, and remembers them.
struct RecordingDialogs : ConfigDialogs {
    // Held through a shared_ptr so the fixture's pointer stays valid after the recorder itself
    // moves into the form.
    struct Shared {
        QStringList boxes;  // "caption|text"
        QStringList documents;
        QString openName, saveName;
        bool yes = true;
        bool documentOpens = true;
        QList<ConfigDialogs::SaveChanges> saveChanges;  // answers, in turn; Discard when none left
        int saveChangesAsked = 0;
    };
    std::shared_ptr<Shared> s = std::make_shared<Shared>();
    QString openFileName(QWidget*) override { return s->openName; }
    QString saveFileName(QWidget*) override { return s->saveName; }
    bool askYesNo(QWidget*, const QString& t, const QString& c) override
    {
        // Stored as caption, then a bar, then text, although the arguments arrive text first.
        s->boxes << c + "|" + t;
        return s->yes;
    }
    void stop(QWidget*, const QString& t, const QString& c) override { s->boxes << c + "|" + t; }
    void inform(QWidget*, const QString& t, const QString& c) override { s->boxes << c + "|" + t; }
    SaveChanges askSaveChanges(QWidget*) override
    {
        ++s->saveChangesAsked;
        return s->saveChanges.isEmpty() ? SaveChanges::Discard : s->saveChanges.takeFirst();
    }
    bool openDocument(const QString& path) override
    {
        s->documents << path;
        return s->documentOpens;
    }
};

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the form, because widgets need a QApplication to exist.
        app();
        form = std::make_unique<TMainForm>();
        auto d = std::make_unique<RecordingDialogs>();
        dialogs = d->s;
        form->setDialogs(std::move(d));
    }
    void TearDown() override { form.reset(); }

    // The record as the window collects it.
    ConfigRecord collected()
    {
        // collectRecord fills a copy of the document's record, so the document itself is left
        // unchanged.
        ConfigRecord r = form->document().record;
        form->collectRecord(r);
        return r;
    }

    std::unique_ptr<TMainForm> form;
    std::shared_ptr<RecordingDialogs::Shared> dialogs;
};

}  // namespace mainformtest
