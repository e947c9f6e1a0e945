// The server under TLS with a certificate and key made here by openssl: it serves, a plain
// client reaches nothing, and key and certificate files that cannot serve safely are refused
// at the start with why.
#include "HttpTestClient.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qor::web;
using namespace web_test;

namespace {

// A self-signed certificate NAME.crt and its key NAME.key (mode 600) in dir.
bool makePair(const QString& dir, const QString& name)
{
    // Runs openssl to write a self-signed EC P-256 certificate for CN=localhost, valid for two
    // days, beside its unencrypted key (-nodes), so the server can load the key with no
    // passphrase.
    QProcess p;
    p.start(QStringLiteral("openssl"), {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                                        QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                                        QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                                        QStringLiteral("-keyout"), dir + "/" + name + ".key", QStringLiteral("-out"), dir + "/" + name + ".crt"});
    // Either a run past 30 s or a nonzero exit means the pair is unusable; SetUp then stops the
    // test instead of testing TLS against files that are not there.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return false;
    // The key is narrowed to owner read and write so it passes the server's permission checks; the
    // result of that change is the pair's result.
    return QFile::setPermissions(dir + "/" + name + ".key", QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

// Each test gets a fresh temporary folder with two unrelated pairs, a and b, so a certificate and
// a key that do not belong together can be made by crossing them.
class HttpTls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An invalid QTemporaryDir means the folder could not be made, and nothing after this
        // could write its files.
        ASSERT_TRUE(dir.isValid());
        // The message names the tool that must be installed, because a failure here is about the
        // machine and not about the server.
        ASSERT_TRUE(makePair(dir.path(), "a")) << "openssl (Debian package openssl) makes the test's certificate";
        ASSERT_TRUE(makePair(dir.path(), "b"));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(HttpTls, ServesOverTlsAndNothingInPlainText)
{
    Rig rig;
    QString error;
    // TLS is set up before start(), so the server speaks TLS from its first connection on; on
    // refusal the error text tells why.
    ASSERT_TRUE(rig.server.useTls(path("a.crt"), path("a.key"), &error)) << error.toStdString();
    rig.start();
    EXPECT_TRUE(rig.server.tls());
    // The third argument makes the client speak TLS and accept the self-signed certificate.
    TestClient c(rig.port(), {}, true);
    ASSERT_TRUE(c.open());
    c.send(rig.get("/secure"));
    const Response r = c.next();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "/secure");
    // Kept alive: the next request on the same connection.
    c.send(rig.get("/next"));
    EXPECT_EQ(c.next().body, "/next");
    // Both requests reached the handler, and the first is marked as having come over TLS.
    ASSERT_EQ(rig.seen.size(), 2u);
    EXPECT_TRUE(rig.seen[0].tls);

    // Plain HTTP to the TLS port: no answer it could read, nothing handled, closed.
    TestClient plain(rig.port());
    ASSERT_TRUE(plain.open());
    plain.send(rig.get("/plain"));
    EXPECT_TRUE(plain.closedByServer());
    EXPECT_FALSE(plain.received().contains("HTTP/1.1 200"));
    // Still two: the plain request never reached the handler.
    EXPECT_EQ(rig.seen.size(), 2u);
    // A fresh TLS client after the failed plain one shows that the bad connection did not stop the
    // server.
    TestClient again(rig.port(), {}, true);
    ASSERT_TRUE(again.open());
    again.send(rig.get("/again"));
    EXPECT_EQ(again.next().status, 200);
}

TEST_F(HttpTls, RefusesFilesThatCannotServeSafely)
{
    // Copies of the good key with wider modes: readable by others, writable by the group, and
    // readable by the group; only the last is meant to serve.
    QFile::copy(path("a.key"), path("open.key"));
    QFile::setPermissions(path("open.key"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QFile::copy(path("a.key"), path("groupwrite.key"));
    QFile::setPermissions(path("groupwrite.key"), QFile::ReadOwner | QFile::WriteOwner | QFile::WriteGroup);
    QFile::copy(path("a.key"), path("group.key"));
    QFile::setPermissions(path("group.key"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    // The file is kept to its owner, so its refusal must come from its contents and not from its
    // mode.
    QFile garbage(path("garbage.pem"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a certificate\n");
    garbage.close();
    QFile::setPermissions(path("garbage.pem"), QFile::ReadOwner | QFile::WriteOwner);
    // A folder named like a key: the path exists but cannot be read as a key file.
    QDir(dir.path()).mkdir(QStringLiteral("folder.key"));
    // Encrypts a.key under a passphrase; useTls is given no passphrase, so it must refuse this
    // key.
    QProcess enc;
    enc.start(QStringLiteral("openssl"), {QStringLiteral("pkey"), QStringLiteral("-in"), path("a.key"), QStringLiteral("-aes256"),
                                          QStringLiteral("-passout"), QStringLiteral("pass:secret"), QStringLiteral("-out"), path("enc.key")});
    ASSERT_TRUE(enc.waitForFinished(30000) && enc.exitCode() == 0);
    QFile::setPermissions(path("enc.key"), QFile::ReadOwner | QFile::WriteOwner);

    // A certificate file, a key file and a piece of text the refusal's reason must contain.
    struct Row {
        const char* cert;
        const char* key;
        const char* says;  // in the reason
    };
    // The last two rows cross the a and b pairs both ways, so the key-to-certificate check is
    // tried from either side.
    const std::vector<Row> rows = {
        {"missing.crt", "a.key", "cannot read the certificate file"},
        {"a.crt", "missing.key", "cannot read the key file"},
        {"a.crt", "folder.key", "key file"},
        {"a.crt", "open.key", "can be read by other users"},
        {"a.crt", "groupwrite.key", "can be changed by other users"},
        {"garbage.pem", "a.key", "holds no PEM certificate"},
        {"a.crt", "garbage.pem", "holds no PEM private key"},
        {"a.crt", "enc.key", "passphrase"},
        {"a.crt", "b.key", "does not belong to the certificate"},
        {"b.crt", "a.key", "does not belong to the certificate"},
    };
    for (const Row& row : rows) {
        // Names the pair in every failure message, so a failing row can be told from the others.
        SCOPED_TRACE(std::string(row.cert) + " + " + row.key);
        // A new server for each row keeps one refusal from leaving state for the next; after a
        // refusal tls() must stay off.
        HttpServer server({});
        QString error;
        EXPECT_FALSE(server.useTls(path(row.cert), path(row.key), &error));
        EXPECT_TRUE(error.contains(QLatin1String(row.says))) << error.toStdString();
        EXPECT_FALSE(server.tls());
    }
    // A key its group may read (Debian's ssl-cert group) serves.
    HttpServer server({});
    QString error;
    // group.key may be read by its group but not written, and it is accepted where open.key and
    // groupwrite.key were not.
    EXPECT_TRUE(server.useTls(path("a.crt"), path("group.key"), &error)) << error.toStdString();
}
