#pragma once
// The Host header values a server answers, against DNS rebinding: a page of another name
// that resolves to this server's address still sends its own name as Host.
//
// Entries are names or numeric addresses, with or without a port: "studio.example",
// "studio.example:8443", "10.0.4.2:8080", "[::1]:8080". An entry without a port allows its
// name with any port; one with a port only with that port. A Host header without a port
// means the scheme's own (80, or 443 under TLS). Names compare without regard to case.
#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <vector>

namespace qor::web {

class HostAllowList {
public:
    // False, with why, for anything that is not NAME, NAME:PORT, ADDRESS[:PORT] or [IPV6][:PORT].
    bool add(const QString& entry, QString* error = nullptr);
    // What a server listening on address:port answers by default: the address with the
    // port, and for loopback also localhost, 127.0.0.1 and [::1] with the port; listening on
    // every address (0.0.0.0, ::), each address of this machine's interfaces. Names other
    // than localhost are only ever allowed by add.
    void addListening(const QHostAddress& address, quint16 port);
    bool allows(const QByteArray& host, bool tls) const;
    QStringList entries() const;

private:
    struct Entry {
        QByteArray host;  // lower case; IPv6 in brackets
        int port = -1;    // -1: any
    };
    static bool split(const QByteArray& text, Entry* out);
    void push(const Entry& entry);
    std::vector<Entry> entries_;
};

} // namespace qor::web
