/*
 * Sends one request line over the local control socket and blocks until an answer line comes, the
 * time runs out or the other end is refused. The socket file is checked before connecting and the
 * peer's user after it. Lines that start with the progress prefix go to interim; the first other
 * line is the answer.
 */
#include "control/ControlClient.h"

#include "control/ControlProtocol.h"
#include "control/PrivateFolder.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

#include <unistd.h>

namespace qor::control {

Asked askLocal(const QString& path, const QByteArray& line, int timeoutMs,
               const std::function<void(const QByteArray&)>& interim)
{
    // The cap is the larger of MaxAnswerBytes and the request's own limit. The request is parsed
    // without its trailing "\n", if it has one.
    const int cap = std::max(MaxAnswerBytes, maxAnswerBytes(parseRequest(QByteArrayView(line).chopped(line.endsWith('\n'))).kind));
    Asked out;
    auto refuse = [&out](const QString& why) {
        out.served = true;
        out.error = why;
        return out;
    };
    QString why;
    switch (lookAtSocketPath(path, &why)) {
    // served stays false here and after a connect that fails within one second; every later
    // outcome counts as served.
    case PathKind::Missing: return out;
    case PathKind::Untrusted: return refuse(QStringLiteral("the control socket %1 %2: not trusted").arg(path, why));
    case PathKind::OwnSocket: break;
    }
    QLocalSocket socket;
    socket.setReadBufferSize(2 * qint64(cap));
    socket.connectToServer(path);
    if (!socket.waitForConnected(1000))
        return out;
    const qint64 peer = peerUser(socket.socketDescriptor());
    if (peer != qint64(::geteuid()))
        return refuse(QStringLiteral("the program serving the control socket %1 runs as user %2, not as you: not trusted")
                          .arg(path)
                          .arg(peer));
    out.served = true;
    socket.write(line);
    QDeadlineTimer deadline(timeoutMs);
    QByteArray buffer;
    // Blocking waits sleep in poll(); qorctl has nothing else to do meanwhile. Reads are
    // capped: a peer that never ends its line costs a few kilobytes, not the machine.
    for (;;) {
        // Lines before the answer (progress) are handed on as they come.
        const qsizetype nl = buffer.indexOf('\n');
        if (nl >= 0 && buffer.startsWith(ProgressPrefix.toByteArray())) {
            if (interim) interim(buffer.left(nl));
            buffer.remove(0, nl + 1);
            continue;
        }
        if (nl >= 0) break;
        if (buffer.size() > cap) {
            out.error = QStringLiteral("the program holding the port sent no valid answer");
            return out;
        }
        // The wait is at least 1 ms, since remainingTime can reach 0. The socket's state tells a
        // timeout apart from a closed connection.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            out.error = socket.state() == QLocalSocket::ConnectedState
                ? QStringLiteral("the program holding the port did not answer in time")
                : QStringLiteral("the program holding the port closed the connection");
            return out;
        }
        // The buffer never grows past cap + 2 bytes, room for a line of cap bytes plus "\r\n";
        // with cap 4096 that is at most 4098 bytes.
        buffer += socket.read(cap + 2 - buffer.size());
        if (deadline.hasExpired() && !buffer.contains('\n')) {
            out.error = QStringLiteral("the program holding the port did not answer in time");
            return out;
        }
    }
    out.answer = buffer.left(buffer.indexOf('\n'));
    // A newline that turns up past the cap still gives no answer.
    if (out.answer.size() > cap) {
        out.error = QStringLiteral("the program holding the port sent no valid answer");
        out.answer.clear();
        return out;
    }
    if (out.answer.endsWith('\r'))
        out.answer.chop(1);
    return out;
}

} // namespace qor::control
