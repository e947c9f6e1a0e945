#pragma once
// For fuzz targets that talk to a listener of their own process: waiting on the event loop
// for a condition, a client that collects its answers, and waiting for them to stop coming.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>

#include <cstdlib>

template <class F>
bool runUntil(F done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return done();
}

// Connects the client to a listener of this process, with what it receives appended to
// `answers`; a listener that does not take it is a fault.
inline void connectForAnswers(QTcpSocket& client, QByteArray& answers, quint16 port)
{
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { answers += client.readAll(); });
    client.connectToHost(QHostAddress::LocalHost, port);
    if (!runUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }, 2000)) std::abort();
}

// Returns once the server has closed the client or `answers` (filled as they come) has not
// grown for quietMs.
inline void waitForQuiet(const QTcpSocket& client, const QByteArray& answers, int quietMs)
{
    qsizetype seen = -1;
    while (client.state() == QAbstractSocket::ConnectedState && seen != answers.size()) {
        seen = answers.size();
        runUntil([&] { return answers.size() != seen || client.state() != QAbstractSocket::ConnectedState; }, quietMs);
    }
}
