/*
 * Looks up headers by exact name in the order received, with the first match winning, and formats
 * the peer as address and port, showing an IPv4-mapped IPv6 address in its IPv4 form.
 */
#include "web/HttpExchange.h"

#include <QString>

namespace qor::web {

QByteArray HttpRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key == name) return value;
    return {};
}

bool HttpRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers)
        if (h.first == name) return true;
    return false;
}

QString HttpRequest::peerText() const
{
    QHostAddress address = peer;
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped) address = QHostAddress(v4);
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol ? QStringLiteral("[%1]").arg(address.toString())
                                                                              : address.toString();
    return QStringLiteral("%1:%2").arg(host).arg(peerPort);
}

} // namespace qor::web
