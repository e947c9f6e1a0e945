#pragma once
// The delay before a wrong token is answered: it doubles with each failure from the same
// address up to a maximum, one answer per delay however many connections guess at once; a
// minute without failures, or a right token, forgets them.
#include <QString>

#include <map>

namespace qor::control {

class GuessDelay {
public:
    int firstMs = 250;
    int maxMs = 8000;

    // Counts a failure from `address` at `nowMs`; the wait before it is answered, and in
    // `count` the failures from there so far.
    qint64 failed(const QString& address, qint64 nowMs, int* count = nullptr);
    void forget(const QString& address) { failures_.erase(address); }

private:
    struct Failures {
        int count = 0;
        qint64 lastMs = 0;
        qint64 answerAtMs = 0;  // when the last refusal is answered
    };
    std::map<QString, Failures> failures_;
};

} // namespace qor::control
