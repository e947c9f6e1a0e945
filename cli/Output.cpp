/*
 * Prints the tool's message lines on stderr and result lines on stdout, each passed through
 * visibleText and flushed at once, and draws a progress bar on stderr. The bar appears only when
 * enabled, when stderr is a terminal and once a second has passed since construction; it is
 * redrawn only when the per-mille value or the note changes, and finish blanks its line.
 */
#include "cli/Output.h"

#include "support/VisibleText.h"

#include <QDateTime>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace qorctl {

void printMessage(const QString& text)
{
    std::fprintf(stderr, "%s\n", qor::visibleText(text, true).toLocal8Bit().constData());
    std::fflush(stderr);
}

void printLine(const QString& text)
{
    std::fprintf(stdout, "%s\n", qor::visibleText(text, true).toLocal8Bit().constData());
    std::fflush(stdout);
}

ProgressBar::ProgressBar(bool enabled)
    : enabled_(enabled && isatty(STDERR_FILENO)), startMs_(QDateTime::currentMSecsSinceEpoch())
{
}

ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(int step, int total)
{
    if (!enabled_ || total <= 0)
        return;
    if (!shown_ && QDateTime::currentMSecsSinceEpoch() - startMs_ < 1000)
        return;
    // Step 3 of 8 gives 375 per mille, which draws as 15 of 40 marks and " 37%".
    const int permille = static_cast<int>(std::clamp<qint64>(qint64(step) * 1000 / total, 0, 1000));
    if (shown_ && permille == lastPermille_)
        return;
    shown_ = true;
    lastPermille_ = permille;
    draw();
}

void ProgressBar::setNote(const QString& note)
{
    const QByteArray n = note.toLocal8Bit();
    if (n == note_)
        return;
    note_ = n;
    if (shown_)
        draw();
}

void ProgressBar::draw()
{
    constexpr int width = 40;
    const int filled = lastPermille_ * width / 1000;
    const int drawn = std::fprintf(stderr, "\r[%.*s%.*s] %3d%%%s%s", filled, "########################################",
                                   width - filled, "                                        ", lastPermille_ / 10,
                                   note_.isEmpty() ? "" : "  ", note_.constData());
    // A shorter line than the last leaves no remnant of it.
    const int now = drawn - 1;
    // drawn counts the leading '\r', so now is the visible width; spaces pad a shorter line out to
    // the widest one drawn so far.
    if (now < width_)
        std::fprintf(stderr, "%*s", width_ - now, "");
    width_ = std::max(width_, now);
    std::fflush(stderr);
}

void ProgressBar::finish()
{
    if (shown_) {
        std::fprintf(stderr, "\r%*s\r", std::max(48, width_), "");
        std::fflush(stderr);
        shown_ = false;
    }
}

} // namespace qorctl
