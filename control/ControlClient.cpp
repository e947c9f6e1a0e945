#include "control/ControlClient.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace qor::control {

Asked askLocal(const QString& name, const QByteArray& line, int timeoutMs)
{
    Asked out;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(1000))
        return out;
    out.served = true;
    socket.write(line);
    QDeadlineTimer deadline(timeoutMs);
    QByteArray buffer;
    // Blocking waits sleep in poll(); qorctl has nothing else to do meanwhile.
    while (!buffer.contains('\n')) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
            out.error = socket.state() == QLocalSocket::ConnectedState
                ? QStringLiteral("the program holding the port did not answer in time")
                : QStringLiteral("the program holding the port closed the connection");
            return out;
        }
        buffer += socket.readAll();
        if (deadline.hasExpired() && !buffer.contains('\n')) {
            out.error = QStringLiteral("the program holding the port did not answer in time");
            return out;
        }
    }
    out.answer = buffer.left(buffer.indexOf('\n'));
    if (out.answer.endsWith('\r'))
        out.answer.chop(1);
    return out;
}

} // namespace qor::control
