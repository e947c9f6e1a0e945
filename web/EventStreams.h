#pragma once
// The open event streams of the page: every change is pushed to each at once, backup
// progress to engineers only, a ping every so often so that proxies and browsers keep the
// connection open. A stream whose reader has gone or fallen behind is dropped.
#include "web/HttpExchange.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <vector>

namespace qor::web {

class EventStreams : public QObject {
    Q_OBJECT
public:
    EventStreams(int maxStreams, int pingMs, QObject* parent = nullptr);
    // Takes the exchange as a stream; false (and nothing done) when the cap is reached or
    // the connection has gone.
    bool open(const std::shared_ptr<HttpExchange>& exchange, bool engineer, const QByteArray& owner = {});
    // Ends the streams of one session (it logged out).
    void closeOwned(const QByteArray& owner);
    void push(const QByteArray& event, const QByteArray& data, bool engineersOnly = false);
    int count() const { return int(streams_.size()); }

private:
    struct Stream {
        std::shared_ptr<HttpExchange> exchange;
        bool engineer = false;
        QByteArray owner;
    };
    void drop(HttpExchange* exchange);
    int max_;
    QTimer ping_;
    std::vector<Stream> streams_;
};

} // namespace qor::web
