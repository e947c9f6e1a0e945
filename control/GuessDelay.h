#pragma once
// The delay before a wrong token is answered: it doubles with each failure from the same
// address up to a maximum, one answer per delay however many connections guess at once; a
// minute without failures forgets them.
#include <QString>

#include <map>

namespace qor::control {

class GuessDelay {
public:
    GuessDelay(int firstMs = 250, int maxMs = 8000) : firstMs_(firstMs), maxMs_(maxMs) {}
    // Counts a failure from `address` at `nowMs`; the wait before it is answered.
    qint64 failed(const QString& address, qint64 nowMs);

private:
    struct Failures {
        int count = 0;
        qint64 lastMs = 0;
        qint64 answerAtMs = 0;
    };
    int firstMs_;
    int maxMs_;
    std::map<QString, Failures> failures_;
};

} // namespace qor::control
