/*
 * Parses host entries into a lower-case host and an optional port, stores them without duplicates
 * and matches Host header values against them. The same split parses configured entries and
 * incoming headers, so both are normalised alike.
 */
#include "web/HostAllowList.h"

#include <QNetworkInterface>

#include <algorithm>

namespace qor::web {

namespace {

bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

QByteArray bracketed(const QHostAddress& address)
{
    return address.protocol() == QAbstractSocket::IPv6Protocol ? "[" + address.toString().toLatin1() + "]"
                                                                : address.toString().toLatin1();
}

} // namespace

bool HostAllowList::split(const QByteArray& text, Entry* out)
{
    const QByteArray lower = text.toLower();
    QByteArray host = lower, port;
    bool hasPort = false;
    // A bracketed address is parsed and printed again, so "[0:0::1]" and "[::1]" are stored alike.
    if (lower.startsWith('[')) {
        const qsizetype close = lower.indexOf(']');
        if (close < 0) return false;
        QHostAddress v6;
        if (!v6.setAddress(QString::fromLatin1(lower.mid(1, close - 1))) || v6.protocol() != QAbstractSocket::IPv6Protocol)
            return false;
        host = bracketed(v6);
        const QByteArray rest = lower.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(':')) return false;
        hasPort = !rest.isEmpty();
        port = rest.mid(1);
    } else {
        // Unbracketed text splits at its first colon, so a bare IPv6 address such as "fe80::1"
        // fails: its port ":1" holds a non-digit.
        const qsizetype colon = lower.indexOf(':');
        hasPort = colon >= 0;
        if (hasPort) {
            host = lower.left(colon);
            port = lower.mid(colon + 1);
        }
        if (host.isEmpty() || host.size() > 253 || !std::all_of(host.begin(), host.end(), isNameChar)) return false;
    }
    out->host = host;
    out->port = -1;
    if (hasPort) {
        // A port takes at most five digits and must lie in 1..65535: "08080" gives 8080, while "0"
        // and "70000" fail.
        if (port.isEmpty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        const int p = port.toInt();
        if (p < 1 || p > 65535) return false;
        out->port = p;
    }
    return true;
}

bool HostAllowList::add(const QString& entry, QString* error)
{
    Entry e;
    // Text whose Latin-1 and UTF-8 bytes differ held a non-ASCII character and is refused.
    if (!split(entry.trimmed().toLatin1(), &e) || entry.trimmed().toLatin1() != entry.trimmed().toUtf8()) {
        if (error) *error = QStringLiteral("\"%1\" is no host name or address (NAME, NAME:PORT, [IPV6]:PORT)").arg(entry);
        return false;
    }
    push(e);
    return true;
}

void HostAllowList::addListening(const QHostAddress& address, quint16 port)
{
    if (address == QHostAddress::Any || address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6) {
        // Addresses that carry a scope id are skipped.
        for (const QHostAddress& own : QNetworkInterface::allAddresses())
            if (own.scopeId().isEmpty()) addListening(own, port);
        return;
    }
    QHostAddress a = address;
    bool v4 = false;
    const quint32 ip4 = a.toIPv4Address(&v4);
    // An IPv4-mapped IPv6 address is stored in its plain IPv4 form.
    if (v4) a = QHostAddress(ip4);
    push({bracketed(a), port});
    if (a.isLoopback())
        for (const char* name : {"localhost", "127.0.0.1", "[::1]"}) push({name, port});
}

void HostAllowList::push(const Entry& entry)
{
    // A duplicate needs both host and port equal, so "a" (any port) and "a:80" are both kept.
    if (std::none_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.host == entry.host && e.port == entry.port; }))
        entries_.push_back(entry);
}

bool HostAllowList::allows(const QByteArray& host, bool tls) const
{
    Entry given;
    if (!split(host, &given)) return false;
    // Entry "studio.example:8443" matches "Studio.Example:8443". Under TLS a bare "studio.example"
    // takes port 443 and does not match it.
    if (given.port < 0) given.port = tls ? 443 : 80;
    for (const Entry& e : entries_)
        if (e.host == given.host && (e.port < 0 || e.port == given.port)) return true;
    return false;
}

QStringList HostAllowList::entries() const
{
    QStringList out;
    for (const Entry& e : entries_)
        out << (e.port < 0 ? QString::fromLatin1(e.host) : QStringLiteral("%1:%2").arg(QString::fromLatin1(e.host)).arg(e.port));
    return out;
}

} // namespace qor::web
