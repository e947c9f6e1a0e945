#include "cli/Output.h"

#include <QDateTime>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace qorctl {

void printMessage(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void printLine(const QString& text)
{
    std::fprintf(stdout, "%s\n", text.toLocal8Bit().constData());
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
    const int permille = static_cast<int>(std::clamp<qint64>(qint64(step) * 1000 / total, 0, 1000));
    if (shown_ && permille == lastPermille_)
        return;
    shown_ = true;
    lastPermille_ = permille;
    constexpr int width = 40;
    const int filled = permille * width / 1000;
    std::fprintf(stderr, "\r[%.*s%.*s] %3d%%", filled, "########################################", width - filled,
                 "                                        ", permille / 10);
    std::fflush(stderr);
}

void ProgressBar::finish()
{
    if (shown_) {
        std::fprintf(stderr, "\r%*s\r", 48, "");
        std::fflush(stderr);
        shown_ = false;
    }
}

} // namespace qorctl
