#pragma once
// A job's progress on a terminal, the same for every qorctl job: a text bar from
// progressShow to progressHide, ended before any message so the message has its own line.
#include "cli/Output.h"

#include <memory>

namespace qorctl {

class JobBar {
public:
    explicit JobBar(bool quiet) : quiet_(quiet) {}

    void show(int maximum)
    {
        maximum_ = maximum;
        bar_ = std::make_unique<ProgressBar>(!quiet_);
    }
    void position(int position)
    {
        if (bar_) bar_->update(position, maximum_);
    }
    void hide()
    {
        interrupt();
        bar_.reset();
    }
    // Ends the bar's line before a message; the bar goes on after it.
    void interrupt()
    {
        if (bar_) bar_->finish();
    }
    void note(const QString& text)
    {
        if (bar_) bar_->setNote(text);
    }

private:
    bool quiet_;
    int maximum_ = 0;
    std::unique_ptr<ProgressBar> bar_;
};

} // namespace qorctl
