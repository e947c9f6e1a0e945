/*
 * Holds the open event streams with their engineer flag and owner. The ping timer runs only while
 * at least one stream is open. Every stream leaves the list through drop, whether a push fails,
 * its owner is closed or its connection closes.
 */
#include "web/EventStreams.h"

#include <algorithm>

namespace qor::web {

EventStreams::EventStreams(int maxStreams, int pingMs, QObject* parent)
    : QObject(parent), max_(maxStreams)
{
    ping_.setInterval(pingMs);
    connect(&ping_, &QTimer::timeout, this, [this] { push("ping", "{}"); });
}

bool EventStreams::open(const std::shared_ptr<HttpExchange>& exchange, bool engineer, const QByteArray& owner)
{
    if (int(streams_.size()) >= max_ || !exchange->openEvents()) return false;
    streams_.push_back({exchange, engineer, owner});
    HttpExchange* raw = exchange.get();
    QPointer<EventStreams> self(this);
    // The raw pointer is only used to find the entry, and the QPointer makes the hook do nothing
    // once this object is gone.
    exchange->onClosed([self, raw] {
        if (self) self->drop(raw);
    });
    if (!ping_.isActive()) ping_.start();
    return true;
}

void EventStreams::push(const QByteArray& event, const QByteArray& data, bool engineersOnly)
{
    std::vector<HttpExchange*> gone;
    // A copy: a failed push may close a stream, and its closing hook drops it from the list.
    const std::vector<Stream> streams = streams_;
    for (const Stream& s : streams) {
        if (engineersOnly && !s.engineer) continue;
        if (!s.exchange->pushEvent(event, data)) gone.push_back(s.exchange.get());
    }
    // Closing may run the stream's close hook, which drops it already; the second drop then finds
    // nothing.
    for (HttpExchange* exchange : gone) {
        exchange->close();
        drop(exchange);
    }
}

void EventStreams::closeOwned(const QByteArray& owner)
{
    std::vector<std::shared_ptr<HttpExchange>> owned;
    // An empty owner matches nothing, so streams without an owner are never closed here. Matches
    // are collected first because closing edits streams_.
    for (const Stream& s : streams_)
        if (!owner.isEmpty() && s.owner == owner) owned.push_back(s.exchange);
    for (const auto& exchange : owned) {
        exchange->close();
        drop(exchange.get());
    }
}

void EventStreams::drop(HttpExchange* exchange)
{
    std::erase_if(streams_, [&](const Stream& s) { return s.exchange.get() == exchange; });
    if (streams_.empty()) ping_.stop();
}

} // namespace qor::web
