#pragma once
// The asking side of the local control socket for a program with an event loop: connects
// without blocking, trusts the other end only as askLocal does (a socket of this user, a
// program of this user at its end), and hands on each line it receives, capped.
#include <QByteArray>
#include <QObject>
#include <QString>

class QLocalSocket;

namespace qor::control {

class ControlConnection : public QObject {
    Q_OBJECT
public:
    explicit ControlConnection(QObject* parent = nullptr);
    ~ControlConnection() override;

    // Connects to `path` and sends `line` once connected. False (and nothing emitted) when
    // nothing stands there or what stands there is not trusted: `error` says which.
    bool open(const QString& path, const QByteArray& line, int maxLineBytes, QString* error = nullptr);
    void close();
    bool isOpen() const;

signals:
    // Each line received, without its line end.
    void received(const QByteArray& line);
    // The connection ended (by the other end, or a line over the cap): once, `why` in words.
    void ended(const QString& why);

private:
    void take();
    void end(const QString& why);

    QLocalSocket* socket_ = nullptr;
    QByteArray buffer_;
    QByteArray line_;
    int cap_ = 4096;
    bool ended_ = false;
};

} // namespace qor::control
