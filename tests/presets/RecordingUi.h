/*
 * Test double for the transfer window. Message boxes are logged and answered from a preset reply,
 * and file dialogs are answered from a queue. Waitbar, hourglass and redraw calls are logged or
 * counted so a test can inspect them after a job.
 */
#pragma once
// A TransferUi that records every call, for asserting messages and window effects.
#include "presets/TransferUi.h"

#include <QStringList>

#include <deque>
#include <vector>

// One logged box: only text, caption and icon are kept, not the buttons.
struct RecordedMessage {
    QString text;
    QString caption;
    qor::TransferUi::Icon icon;
};

class RecordingUi : public qor::TransferUi {
public:
    std::vector<RecordedMessage> messages;
    // Steps are appended in call order, so back() is the last state the job left.
    std::vector<std::pair<int, int>> waitbar;
    // Goes up on each SetHourglass(true) and down on each false, so 0 after a job means every "on"
    // was matched by an "off".
    int hourglassDepth = 0;
    int presetListShown = 0;
    int moduleChainShown = 0;
    int elevatorPlaced = 0;
    // Answers of the file dialog, in order: path and filter; an empty path cancels.
    std::deque<std::pair<QString, int>> fileChoices;

    // What a Yes/No question is answered.
    Answer yesNoAnswer = Answer::Yes;

    Answer MessageBox(const QString& text, const QString& caption, Icon icon, Buttons buttons) override
    {
        messages.push_back({text, caption, icon});
        // Only Yes/No boxes return the configured answer; every other button set gets Ok.
        return buttons == Buttons::YesNo ? yesNoAnswer : Answer::Ok;
    }
    bool ChooseFile(FileDialog, QString& path, int& filter) override
    {
        // An empty queue or an empty path at the front both cancel, and the empty entry is
        // consumed so the next call sees the following choice.
        if (fileChoices.empty() || fileChoices.front().first.isEmpty()) {
            if (!fileChoices.empty()) fileChoices.pop_front();
            return false;
        }
        path = fileChoices.front().first;
        filter = fileChoices.front().second;
        fileChoices.pop_front();
        return true;
    }
    void ShowWaitbar(int step, int total) override { waitbar.emplace_back(step, total); }
    void SetHourglass(bool on) override { hourglassDepth += on ? 1 : -1; }
    void ShowPresetList() override { ++presetListShown; }
    void ShowModuleChain() override { ++moduleChainShown; }
    void PlaceElevator() override { ++elevatorPlaced; }

    QStringList texts() const
    {
        QStringList out;
        for (const auto& m : messages) out << m.text;
        return out;
    }
    // Clears only messages and waitbar; the counters, hourglassDepth and queued file choices keep
    // their values.
    void clear()
    {
        messages.clear();
        waitbar.clear();
    }
};
