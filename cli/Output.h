#pragma once
#include <QString>

namespace qorctl {

// One message line on stderr (the system's own texts; embedded "\n" kept as line breaks).
void printMessage(const QString& text);
// Plain output on stdout (identify text, diff listing). Both show control characters other
// than line breaks and tabs escaped: names from the unit or a file never steer the terminal.
void printLine(const QString& text);

// Progress bar on stderr, shown only on a terminal and only once a transfer has taken
// longer than a second; finish() clears the line.
class ProgressBar {
public:
    explicit ProgressBar(bool enabled = true);
    ~ProgressBar();
    void update(int step, int total);
    // Words after the percentage (e.g. the time left); kept until changed.
    void setNote(const QString& note);
    void finish();

private:
    bool enabled_;
    bool shown_ = false;
    qint64 startMs_;
    int lastPermille_ = -1;
    QByteArray note_;
    int width_ = 0;  // characters of the last line drawn
    void draw();
};

} // namespace qorctl
