#include "HttpTestClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace qor::web;

namespace web_test {

bool waitUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return done();
}

QByteArray Response::header(const QByteArray& name) const
{
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower()) return line.mid(colon + 1).trimmed();
    }
    return {};
}

int Response::count(const QByteArray& name) const
{
    int n = 0;
    for (const QByteArray& line : head.split('\n'))
        if (line.toLower().startsWith(name.toLower() + ':')) ++n;
    return n;
}

TestClient::TestClient(quint16 port, const QHostAddress& from, bool tls) : tls_(tls), port_(port)
{
    if (!from.isNull()) socket_.bind(from, 0);
    QObject::connect(&socket_, &QIODevice::readyRead, [this] { received_ += socket_.readAll(); });
    dribbler_.setInterval(10);
    QObject::connect(&dribbler_, &QTimer::timeout, [this] {
        if (sent_ >= dribbling_.size() || socket_.state() != QAbstractSocket::ConnectedState) return dribbler_.stop();
        socket_.write(dribbling_.mid(sent_++, 1));
    });
    if (tls_) {
        socket_.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket_.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    } else {
        socket_.connectToHost(QHostAddress::LocalHost, port);
    }
}

bool TestClient::open(int ms)
{
    return waitUntil([this] { return tls_ ? socket_.isEncrypted() : socket_.state() == QAbstractSocket::ConnectedState; }, ms);
}

void TestClient::send(const QByteArray& bytes)
{
    socket_.write(bytes);
}

void TestClient::dribble(const QByteArray& bytes, int msPerByte)
{
    dribbling_ = bytes;
    dribbler_.start(msPerByte);
}

bool TestClient::complete(Response* out)
{
    const qsizetype end = received_.indexOf("\r\n\r\n");
    if (end < 0) return false;
    Response r;
    r.head = received_.left(end);
    r.status = r.head.mid(9, 3).toInt();
    const qsizetype length = r.header("content-length").toLongLong();
    if (received_.size() < end + 4 + length) return false;
    r.body = received_.mid(end + 4, length);
    received_.remove(0, end + 4 + length);
    *out = r;
    return true;
}

Response TestClient::next(int ms)
{
    Response r;
    waitUntil([&] { return complete(&r) || (socket_.state() == QAbstractSocket::UnconnectedState && !complete(&r)); }, ms);
    if (r.status == 0) complete(&r);
    return r;
}

bool TestClient::closedByServer(int ms)
{
    return waitUntil([this] { return socket_.state() == QAbstractSocket::UnconnectedState; }, ms);
}

Rig::Rig() : server([this](const HttpRequest& request, std::shared_ptr<HttpExchange> exchange) {
    seen.push_back(request);
    if (answer) return answer(request, exchange);
    HttpResponse r;
    r.contentType = "text/plain";
    r.body = request.path;
    exchange->respond(r);
})
{
    QObject::connect(&server, &HttpServer::refused, [this](const QString&, int status, const QByteArray&) { refusals.push_back(status); });
}

void Rig::start()
{
    QString error;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0, &error)) << error.toStdString();
}

QByteArray Rig::get(const QByteArray& path) const
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port()) + "\r\n\r\n";
}

bool Rig::stillServes()
{
    const size_t before = seen.size();
    TestClient c(port());
    if (!c.open()) return false;
    c.send(get("/still"));
    const Response r = c.next();
    return r.status == 200 && r.body == "/still" && seen.size() == before + 1;
}

} // namespace web_test
