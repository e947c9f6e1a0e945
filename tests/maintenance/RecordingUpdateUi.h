// UpdateUi that records what the user would have seen.
#pragma once

#include "config/maintenance/UpdateUi.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct RecordingUpdateUi : qor::UpdateUi {
    QStringList events;           // "show <text> <max>", "hide", "stop <caption>: <text>", "buttons on|off"
    QList<int> positions;
    bool visible = false;
    bool buttons = true;
    QStringList texts;                  // progress window texts after the first
    std::function<bool()> cancel;       // asked by cancelRequested()

    void progressShow(const QString& text, int maximum) override
    {
        events << QStringLiteral("show %1 %2").arg(text).arg(maximum);
        visible = true;
    }
    void progressPosition(int position) override { positions << position; }
    void progressHide() override
    {
        events << QStringLiteral("hide");
        visible = false;
    }
    void stop(const QString& text, const QString& caption) override
    {
        events << QStringLiteral("stop %1: %2").arg(caption, text);
    }
    void progressText(const QString& text) override { texts << text; }
    bool cancelRequested() override { return cancel && cancel(); }
    void buttonsEnabled(bool on) override
    {
        events << (on ? QStringLiteral("buttons on") : QStringLiteral("buttons off"));
        buttons = on;
    }
};
