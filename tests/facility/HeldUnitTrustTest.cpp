// A held unit trusts only a panel of its own user at the port's socket, as qorctl does: a
// link, another user's socket or a program that floods it is said, and nothing of it shown.
#include "../control/Squatter.h"
#include "../control/Waiting.h"

#include "control/ControlName.h"
#include "facility/HeldUnit.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using qor::facility::HeldUnit;

namespace {

// Says it plays preset 12 of a unit that is connected: shown only if trusted.
const QByteArray FakeEvent = "OK\nEVENT {\"connected\":true,\"where\":\"COM9\",\"preset\":11,\"name\":\"Fake\"}\n";

struct TrustCase {
    const char* name;
    enum { Link, OtherUser, Flood } what;
    const char* where;  // a part of what the unit says while not connected
};
void PrintTo(const TrustCase& c, std::ostream* os) { *os << c.name; }

class HeldUnitTrust : public ::testing::TestWithParam<TrustCase> {};

TEST_P(HeldUnitTrust, ShowsNothingOfWhatStandsThere)
{
    const TrustCase& c = GetParam();
    if (c.what == TrustCase::OtherUser && !isRoot()) GTEST_SKIP() << "needs root to bind as another user";
    QTemporaryDir dir;
    const QString device = dir.filePath("COM9");
    const QString path = qor::control::localSocketPath(device);
    ASSERT_FALSE(path.isEmpty());
    const QString real = dir.filePath("real.sock");
    std::unique_ptr<Squatter> squatter;
    switch (c.what) {
    case TrustCase::Link:
        squatter = std::make_unique<Squatter>(real, 0, Squatter::Mode::Answer, FakeEvent);
        ASSERT_TRUE(QFile::link(real, path));
        break;
    case TrustCase::OtherUser: {
        // The file is ours, the program behind it is not: only the peer's credentials tell.
        const QString open = dir.filePath("open");
        ASSERT_TRUE(QDir().mkpath(open));
        ::chmod(QFile::encodeName(dir.path()).constData(), 0711);
        ::chmod(QFile::encodeName(open).constData(), 0777);
        squatter = std::make_unique<Squatter>(open + "/sock", NobodyUid, Squatter::Mode::Answer, FakeEvent);
        ASSERT_EQ(::rename(QFile::encodeName(open + "/sock").constData(), QFile::encodeName(path).constData()), 0);
        ASSERT_EQ(::lchown(QFile::encodeName(path).constData(), ::geteuid(), ::getegid()), 0);
        break;
    }
    case TrustCase::Flood:
        squatter = std::make_unique<Squatter>(path, 0, Squatter::Mode::Flood, QByteArray());
        break;
    }
    HeldUnit unit("studio9", device);
    unit.start();
    EXPECT_TRUE(waitUntil([&] { return unit.state().where.contains(c.where); }, 10000)) << unit.state().where.toStdString();
    EXPECT_FALSE(unit.watching());
    EXPECT_FALSE(unit.state().connected);
    EXPECT_EQ(unit.state().activePreset, -1);
    squatter.reset();
    QFile::remove(path);
}

const TrustCase cases[] = {
    {"ALink", TrustCase::Link, "is a symbolic link"},
    {"AnotherUsersProgram", TrustCase::OtherUser, "runs as user 65534, not as you: not trusted"},
    {"AFlood", TrustCase::Flood, "no valid answer"},
};
INSTANTIATE_TEST_SUITE_P(Sockets, HeldUnitTrust, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<TrustCase>& i) { return std::string(i.param.name); });

} // namespace
