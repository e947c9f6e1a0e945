#pragma once
// A program watching a panel over its control socket: the lines it got, read as they come.
#include "../control/Waiting.h"

#include "control/ControlProtocol.h"
#include "facility/PanelWatch.h"

#include <QLocalSocket>

#include <optional>

struct Watcher {
    QLocalSocket socket;
    QList<QByteArray> lines;
    QByteArray partial;

    explicit Watcher(const QString& path)
    {
        QObject::connect(&socket, &QLocalSocket::readyRead, [this] {
            partial += socket.readAll();
            qsizetype nl;
            while ((nl = partial.indexOf('\n')) >= 0) {
                lines << partial.left(nl);
                partial.remove(0, nl + 1);
            }
        });
        socket.connectToServer(path);
        socket.waitForConnected(3000);
        socket.write("WATCH\n");
    }
    // The last event that `wanted` accepts, waited for up to `ms`.
    template <class F>
    std::optional<qor::facility::WatchedUnit> waitFor(F wanted, int ms = 20000)
    {
        std::optional<qor::facility::WatchedUnit> found;
        waitUntil([&] {
            for (const QByteArray& l : lines)
                if (auto u = qor::facility::parseWatchEvent(l); u && wanted(*u)) found = u;
            return found.has_value();
        }, ms);
        return found;
    }
};
