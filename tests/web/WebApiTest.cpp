// The HTTP API's checks and routes, with units that record what reaches them and exchanges
// that record the answers: no sockets.
#include "ApiRig.h"

#include "control/AuditLog.h"
#include "control/TokenTable.h"
#include "link/LinkLost.h"
#include "web/WebApi.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace qor::control;
using namespace qor::web;
using namespace webtest;

namespace {

// None sends no X-CSRF-Token, Right sends the session's own, and Wrong sends a fixed value that no
// session was given.
enum class Csrf { None, Right, Wrong };

// One request that must be refused: who sends it and how, the status and the part of the error
// text it must get, and whether the refusal is audited.
struct RefusedCase {
    const char* name;
    bool tokens;             // the service has a token file
    QByteArray method;
    QByteArray target;
    QByteArray bearer;       // Authorization: Bearer this, when not empty
    QByteArray login;        // a session cookie: this token's login, or "anonymous" for the page's session
    Csrf csrf;
    QByteArray origin;       // an Origin header, when not empty
    QByteArray body;
    int status;
    const char* error;
    // 400, 404 and 405 rows are not audited; every refusal about who is asking is.
    bool audited;
};

// gtest prints a failing case by its name rather than by its bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, GetAClearStatusAndNothingReachesTheUnits)
{
    const RefusedCase c = GetParam();
    Rig rig(c.tokens);
    std::vector<std::pair<QByteArray, QByteArray>> headers;
    if (!c.login.isEmpty()) {
        // "anonymous" opens the page's session without a token, which works only when the service
        // has no token file.
        const Rig::Session s = rig.session(c.login == "anonymous" ? QByteArray() : c.login);
        ASSERT_FALSE(s.cookie.isEmpty());
        // An unrelated cookie comes first, so the API has to find its own session cookie in a
        // list.
        headers.emplace_back("cookie", "theme=dark; " + s.cookie);
        if (c.csrf == Csrf::Right) headers.emplace_back("x-csrf-token", s.csrf);
    }
    // A wrong CSRF token is sent even when there is no session, to test the header without its
    // cookie.
    if (c.csrf == Csrf::Wrong) headers.emplace_back("x-csrf-token", "0000000000000000000000000000000000000000000");
    if (!c.bearer.isEmpty()) headers.emplace_back("authorization", bearer(c.bearer));
    if (!c.origin.isEmpty()) headers.emplace_back("origin", c.origin);
    if (!c.body.isEmpty()) headers.emplace_back("content-type", "application/json");
    // send returns the exchange that recorded the answer.
    auto answer = rig.send(request(c.method, c.target, headers, c.body));

    EXPECT_EQ(answer->status(), c.status) << answer->body().constData();
    const QString said = QJsonDocument::fromJson(answer->body()).object().value("error").toString();
    EXPECT_TRUE(said.contains(QString::fromUtf8(c.error))) << answer->body().constData();
    // Whatever the refusal, neither unit received anything.
    EXPECT_TRUE(rig.unit.receivedNothing());
    EXPECT_TRUE(rig.other.receivedNothing());
    // A 401 must also name Bearer in WWW-Authenticate, so a client learns which scheme to use.
    if (c.status == 401) EXPECT_EQ(answer->header("www-authenticate"), "Bearer");
    if (c.audited) {
        const QJsonObject line = rig.lastAudit();
        EXPECT_EQ(line.value("result").toString(), "refused");
        EXPECT_EQ(line.value("address").toString(), "127.0.0.1:50000");
        // The request is logged as method and path with any query cut off: "GET /api/log?lines=5"
        // is audited as "GET /api/log".
        EXPECT_EQ(line.value("request").toString().toStdString(), (c.method + ' ' + c.target.split('?').front()).toStdString());
    }
}

const QByteArray kRecall = "/api/units/studio1/recall";
const QByteArray kPreset12 = R"({"preset":"12"})";

// Roles are checked before units: a viewer may not recall, and an operator may not back up, read
// the log or download a backup. Without a token file the page acts as operator but still needs its
// session's CSRF token. Origins count as another site when the scheme, host or port differ, and
// "null" counts too. WrongToken differs from kAlice in its last character only.
INSTANTIATE_TEST_SUITE_P(Requests, Refused, ::testing::Values(
    RefusedCase{"NoToken", true, "GET", "/api/units", {}, {}, Csrf::None, {}, {}, 401, "needs a token", true},
    RefusedCase{"NoTokenForEvents", true, "GET", "/api/events", {}, {}, Csrf::None, {}, {}, 401, "needs a token", true},
    RefusedCase{"NoTokenForMetrics", true, "GET", "/metrics", {}, {}, Csrf::None, {}, {}, 401, "needs a token", true},
    RefusedCase{"WrongToken", true, "GET", "/api/units", kAlice.left(31) + "f", {}, Csrf::None, {}, {}, 401, "unknown token", true},
    RefusedCase{"WrongTokenRecall", true, "POST", kRecall, "not-a-token-at-all-really", {}, Csrf::None, {}, kPreset12, 401, "unknown token", true},
    RefusedCase{"WrongTokenBesideAGoodCookie", true, "POST", kRecall, "not-a-token-at-all-really", kStudio, Csrf::Right, {}, kPreset12, 401, "unknown token", true},
    RefusedCase{"UnknownCookie", true, "GET", "/api/units", {}, {}, Csrf::None, {}, {}, 401, "needs a token", true},
    RefusedCase{"ViewerRecall", true, "POST", kRecall, kLobby, {}, Csrf::None, {}, kPreset12, 403, "the viewer role may not do this (operator needed)", true},
    RefusedCase{"ViewerSessionRecall", true, "POST", kRecall, {}, kLobby, Csrf::Right, {}, kPreset12, 403, "viewer role may not", true},
    RefusedCase{"OperatorBackup", true, "POST", "/api/units/studio1/backup", kStudio, {}, Csrf::None, {}, {}, 403, "the operator role may not do this (engineer needed)", true},
    RefusedCase{"OperatorLog", true, "GET", "/api/log?lines=5", kStudio, {}, Csrf::None, {}, {}, 403, "engineer needed", true},
    RefusedCase{"OperatorDownload", true, "GET", "/api/backups/abc", kStudio, {}, Csrf::None, {}, {}, 403, "engineer needed", true},
    RefusedCase{"NoTokenFileBackup", false, "POST", "/api/units/studio1/backup", {}, "anonymous", Csrf::Right, {}, {}, 403, "engineer needed", true},
    RefusedCase{"OtherSitesOrigin", true, "POST", kRecall, kStudio, {}, Csrf::None, "http://evil.example", kPreset12, 403, "the page of another site (http://evil.example)", true},
    RefusedCase{"OtherPortsOrigin", false, "POST", kRecall, {}, "anonymous", Csrf::Right, "http://127.0.0.1:9999", kPreset12, 403, "another site", true},
    RefusedCase{"HttpsOriginOfAnotherPort", false, "POST", kRecall, {}, "anonymous", Csrf::Right, "https://127.0.0.1:8443", kPreset12, 403, "another site", true},
    RefusedCase{"NullOrigin", false, "POST", kRecall, {}, "anonymous", Csrf::Right, "null", kPreset12, 403, "another site", true},
    RefusedCase{"OtherSitesOriginOnEvents", true, "GET", "/api/events", kLobby, {}, Csrf::None, "http://evil.example", {}, 403, "another site", true},
    RefusedCase{"OtherSitesOriginOnLogin", true, "POST", "/api/login", {}, {}, Csrf::None, "http://evil.example", R"({"token":")" + kAlice + "\"}", 403, "another site", true},
    RefusedCase{"CookieWithoutCsrf", true, "POST", kRecall, {}, kStudio, Csrf::None, kOwnOrigin, kPreset12, 403, "missing or wrong X-CSRF-Token", true},
    RefusedCase{"CookieWithWrongCsrf", true, "POST", kRecall, {}, kStudio, Csrf::Wrong, kOwnOrigin, kPreset12, 403, "X-CSRF-Token", true},
    RefusedCase{"NoTokenFileNoSession", false, "POST", kRecall, {}, {}, Csrf::None, {}, kPreset12, 403, "X-CSRF-Token", true},
    RefusedCase{"NoTokenFileWrongCsrf", false, "POST", kRecall, {}, "anonymous", Csrf::Wrong, kOwnOrigin, kPreset12, 403, "X-CSRF-Token", true},
    RefusedCase{"NoTokenFileCsrfWithoutItsCookie", false, "POST", kRecall, {}, {}, Csrf::Wrong, kOwnOrigin, kPreset12, 403, "X-CSRF-Token", true},
    RefusedCase{"UnknownUnit", true, "POST", "/api/units/studio9/recall", kStudio, {}, Csrf::None, {}, kPreset12, 404, "no unit named \"studio9\"", false},
    RefusedCase{"UnknownUnitPresets", false, "GET", "/api/units/studio9/presets", {}, {}, Csrf::None, {}, {}, 404, "no unit named", false},
    RefusedCase{"NotJson", true, "POST", kRecall, kStudio, {}, Csrf::None, {}, "preset=12", 400, "the body must be {\"preset\":\"N\"}", false},
    RefusedCase{"PresetOutOfRange", true, "POST", kRecall, kStudio, {}, Csrf::None, {}, R"({"preset":"101"})", 400, "1 to 100 or A, B, C", false},
    RefusedCase{"PresetD", true, "POST", kRecall, kStudio, {}, Csrf::None, {}, R"({"preset":"D"})", 400, "1 to 100", false},
    RefusedCase{"PresetMissing", true, "POST", kRecall, kStudio, {}, Csrf::None, {}, R"({"number":"12"})", 400, "1 to 100", false},
    RefusedCase{"UnknownPath", true, "GET", "/api/unitz", kStudio, {}, Csrf::None, {}, {}, 404, "no such page", false},
    RefusedCase{"RecallByGet", true, "GET", kRecall, kStudio, {}, Csrf::None, {}, {}, 405, "method not allowed", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Accepted, ABearerTokenNeedsNoCsrfAndTheUnitLearnsWhoAsked)
{
    // Bearer token and the page's own origin but no CSRF token: a bearer request needs none.
    Rig rig(true);
    auto answer = rig.send(request("POST", kRecall, {{"authorization", bearer(kStudio)}, {"origin", kOwnOrigin}}, kPreset12));
    EXPECT_EQ(answer->status(), 200) << answer->body().constData();
    // The body is ok with the unit's own text.
    EXPECT_EQ(QJsonDocument::fromJson(answer->body()).object(), (QJsonObject{{"ok", true}, {"text", "12 News"}}));
    ASSERT_EQ(rig.unit.recalls.size(), 1u);
    // Preset "12" reaches the unit as index 11.
    EXPECT_EQ(rig.unit.recalls[0].index, 11);
    // Over a bearer token the source is api; through a cookie it becomes web.
    EXPECT_EQ(rig.unit.recalls[0].who.source, "api");
    EXPECT_EQ(rig.unit.recalls[0].who.who, "studio-pc");
    EXPECT_EQ(rig.unit.recalls[0].who.address, "127.0.0.1:50000");
    EXPECT_TRUE(rig.other.receivedNothing());
}

TEST(Accepted, ACookieSessionFromLoginToLogout)
{
    Rig rig(true);
    // The token goes in the JSON body; the answer sets the session cookie and carries the CSRF
    // token.
    auto login = rig.send(request("POST", "/api/login", {{"origin", kOwnOrigin}}, R"({"token":")" + kStudio + "\"}"));
    ASSERT_EQ(login->status(), 200);
    const QByteArray cookie = login->header("set-cookie");
    EXPECT_TRUE(cookie.startsWith("qor_session=")) << cookie.constData();
    EXPECT_TRUE(cookie.contains("; HttpOnly; SameSite=Strict; Path=/")) << cookie.constData();
    // Plain HTTP gets no Secure flag; the TLS test below expects it.
    EXPECT_FALSE(cookie.contains("Secure"));
    // indexOf(';') minus the 12 characters of "qor_session=" (sizeof counts the terminator, hence
    // the -1) is the length of the value, which must be at least 43.
    EXPECT_GE(cookie.indexOf(';') - int(sizeof("qor_session=") - 1), 43);  // 32 random bytes
    const QJsonObject body = QJsonDocument::fromJson(login->body()).object();
    EXPECT_EQ(body.value("role").toString(), "operator");
    EXPECT_EQ(body.value("name").toString(), "studio-pc");
    EXPECT_EQ(rig.lastAudit().value("request").toString(), "POST /api/login");
    EXPECT_EQ(rig.lastAudit().value("result").toString(), "ok");
    EXPECT_EQ(rig.lastAudit().value("who").toString(), "studio-pc");

    // Just "qor_session=value", without attributes, as a browser sends it back.
    const QByteArray session = cookie.left(cookie.indexOf(';'));
    const QByteArray csrf = body.value("csrf").toString().toLatin1();
    // /api/session returns the same CSRF token for the cookie, so a reloaded page can learn it
    // again.
    auto who = rig.send(request("GET", "/api/session", {{"cookie", session}}));
    EXPECT_EQ(QJsonDocument::fromJson(who->body()).object().value("csrf").toString().toLatin1(), csrf);
    auto recall = rig.send(request("POST", kRecall, {{"cookie", session}, {"x-csrf-token", csrf}, {"origin", kOwnOrigin}}, kPreset12));
    EXPECT_EQ(recall->status(), 200);
    ASSERT_EQ(rig.unit.recalls.size(), 1u);
    EXPECT_EQ(rig.unit.recalls[0].who.source, "web");

    // An events request stays open as a stream bound to this session.
    auto stream = rig.send(request("GET", "/api/events", {{"cookie", session}}));
    ASSERT_TRUE(stream->streaming);
    // Logout changes state, so it needs the CSRF token like a recall does.
    auto logout = rig.send(request("POST", "/api/logout", {{"cookie", session}, {"x-csrf-token", csrf}}));
    EXPECT_EQ(logout->status(), 204);
    EXPECT_FALSE(stream->alive());  // the session's page hears no more
    // The ended stream is no longer counted.
    EXPECT_EQ(rig.api->openStreams(), 0);
    // Max-Age=0 tells the browser to drop the cookie.
    EXPECT_TRUE(logout->header("set-cookie").contains("Max-Age=0"));
    // The old cookie is no longer a session.
    EXPECT_EQ(rig.send(request("GET", "/api/units", {{"cookie", session}}))->status(), 401);
}

TEST(Accepted, UnderTlsTheCookieIsSecure)
{
    Rig rig(true);
    // Under TLS the page's origin is https, and that origin is accepted.
    HttpRequest r = request("POST", "/api/login", {{"origin", "https://127.0.0.1:8080"}}, R"({"token":")" + kLobby + "\"}");
    r.tls = true;
    auto login = rig.send(r);
    ASSERT_EQ(login->status(), 200);
    EXPECT_TRUE(login->header("set-cookie").endsWith("; Secure"));
}

TEST(Accepted, APageAskingWhetherItMustLogInIsNoRefusal)
{
    Rig rig(true);
    // A page with no cookie asks whether it must log in: 401 with Bearer, but no audit line.
    auto asked = rig.send(request("GET", "/api/session"));
    EXPECT_EQ(asked->status(), 401);
    EXPECT_EQ(asked->header("www-authenticate"), "Bearer");
    // Nothing was written to the audit log.
    EXPECT_TRUE(rig.log.tail(5).empty());
    // With a cookie that is no longer a session it is a refusal again.
    EXPECT_EQ(rig.send(request("GET", "/api/session", {{"cookie", "qor_session=0123"}}))->status(), 401);
    EXPECT_EQ(rig.lastAudit().value("result").toString(), "refused");
}

TEST(Accepted, BehindATlsProxyThePagesHttpsOriginIsItsOwn)
{
    // The proxy passes the Host on and speaks plain HTTP to the service; the browser names
    // the page https. Under TLS of its own the service takes only https.
    Rig rig(true);
    const QByteArray body = R"({"token":")" + kLobby + "\"}";
    // A plain request with an https origin is accepted as the page's own.
    EXPECT_EQ(rig.send(request("POST", "/api/login", {{"origin", "https://127.0.0.1:8080"}}, body))->status(), 200);
    HttpRequest plainOrigin = request("POST", "/api/login", {{"origin", kOwnOrigin}}, body);
    plainOrigin.tls = true;
    // A TLS request whose origin is http is refused as another site.
    EXPECT_EQ(rig.send(plainOrigin)->status(), 403);
}

TEST(Accepted, WithoutATokenFileThePageIsAnOperatorWithTheSessionsCsrf)
{
    Rig rig(false);
    // With no token file, asking for the session hands out a cookie, the operator role and a CSRF
    // token.
    auto session = rig.send(request("GET", "/api/session"));
    const QJsonObject body = QJsonDocument::fromJson(session->body()).object();
    EXPECT_EQ(body.value("role").toString(), "operator");
    EXPECT_EQ(body.value("authRequired").toBool(true), false);
    const QByteArray cookie = session->header("set-cookie");
    // Lowercase "a" is accepted as preset A, and it is sent to studio2, rig.other.
    auto recall = rig.send(request("POST", "/api/units/studio2/recall",
                                   {{"cookie", cookie.left(cookie.indexOf(';'))},
                                    {"x-csrf-token", body.value("csrf").toString().toLatin1()},
                                    {"origin", kOwnOrigin}},
                                   R"({"preset":"a"})"));
    EXPECT_EQ(recall->status(), 200) << recall->body().constData();
    ASSERT_EQ(rig.other.recalls.size(), 1u);
    // "12" maps to index 11 and A to 100, the one after the hundred numbered presets.
    EXPECT_EQ(rig.other.recalls[0].index, 100);
    EXPECT_TRUE(rig.unit.receivedNothing());
    // Reading units needs no session at all when there is no token file.
    EXPECT_EQ(rig.send(request("GET", "/api/units"))->status(), 200);
}

TEST(Accepted, WrongLoginsAreAnsweredAfterAGrowingDelay)
{
    WebApiOptions options;
    options.loginDelayMs = 40;
    options.clock = [] { return qint64(1'000'000); };  // both guesses at one moment, however slow the machine
    Rig rig(true, options);
    const QByteArray wrong = R"({"token":"0123456789abcdef0123"})";
    auto first = rig.send(request("POST", "/api/login", {}, wrong));
    auto second = rig.send(request("POST", "/api/login", {}, wrong));
    // Neither wrong guess is answered at once: both are held back.
    EXPECT_TRUE(first->responses.empty());
    EXPECT_TRUE(second->responses.empty());
    // Waits until both delays have run out.
    ASSERT_TRUE(waitUntil([&] { return !first->responses.empty() && !second->responses.empty(); }));
    EXPECT_EQ(first->status(), 401);
    EXPECT_EQ(second->status(), 401);
    // Each refusal says how long it was held: 40 ms, then 40 + 80.
    std::vector<int> delays;
    // The last two audit lines are the two refusals, in the order they were answered.
    for (const QByteArray& line : rig.log.tail(2)) {
        const QJsonObject entry = QJsonDocument::fromJson(line).object();
        EXPECT_EQ(entry.value("result").toString(), "refused");
        const QRegularExpressionMatch m =
            QRegularExpression(R"(wrong token \(answered after (\d+) ms\))").match(entry.value("text").toString());
        ASSERT_TRUE(m.hasMatch()) << entry.value("text").toString().toStdString();
        delays.push_back(m.captured(1).toInt());
    }
    ASSERT_EQ(delays.size(), 2u);
    EXPECT_EQ(delays[0], 40);
    EXPECT_EQ(delays[1], 120);
}

TEST(Accepted, PastTheSessionCapTheLeastRecentlyUsedEnds)
{
    WebApiOptions options;
    options.maxSessions = 2;
    qint64 clock = 1000;
    // Each reading of the clock moves it on by 1, so every use of a session gets its own time and
    // the least recently used one is clear.
    options.clock = [&] { return clock++; };
    Rig rig(true, options);
    const Rig::Session first = rig.session(kLobby);
    const Rig::Session second = rig.session(kStudio);
    EXPECT_EQ(rig.send(request("GET", "/api/units", {{"cookie", first.cookie}}))->status(), 200);  // first used last
    // A third session over the cap of 2 ends the least recently used one: second, since first was
    // used at 646.
    rig.session(kAlice);
    EXPECT_EQ(rig.send(request("GET", "/api/units", {{"cookie", first.cookie}}))->status(), 200);
    EXPECT_EQ(rig.send(request("GET", "/api/units", {{"cookie", second.cookie}}))->status(), 401);
    // Past the idle limit, first ends as well, even though it survived the cap.
    clock += options.sessionIdleMs + 1;
    EXPECT_EQ(rig.send(request("GET", "/api/units", {{"cookie", first.cookie}}))->status(), 401);
}

// How the unit answers a recall, whether it is connected afterwards, and the status that answer
// must map to.
struct OutcomeCase {
    const char* name;
    bool ok;
    QString text;
    bool connectedAfter;
    int status;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class RecallOutcomes : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(RecallOutcomes, MapToStatusesWithTheUnitsWords)
{
    const OutcomeCase c = GetParam();
    Rig rig(true);
    rig.unit.recallOk = c.ok;
    rig.unit.recallText = c.text;
    // The unit's connected state after the recall, as the API will read it.
    rig.unit.unitState.connected = c.connectedAfter;
    auto answer = rig.send(request("POST", kRecall, {{"authorization", bearer(kStudio)}}, kPreset12));
    EXPECT_EQ(answer->status(), c.status);
    // Whatever the status, the body carries ok and the unit's words unchanged.
    EXPECT_EQ(QJsonDocument::fromJson(answer->body()).object(), (QJsonObject{{"ok", c.ok}, {"text", c.text}}));
    // A failed recall still reached the unit exactly once.
    EXPECT_EQ(rig.unit.recalls.size(), 1u);
}

// Played gives 200, busy 409, not connected or lost on the way 503, and an empty slot or a missing
// card 422.
INSTANTIATE_TEST_SUITE_P(Units, RecallOutcomes, ::testing::Values(
    OutcomeCase{"Played", true, "12 News", true, 200},
    OutcomeCase{"Busy", false, "busy: the unit is in use by another action", true, 409},
    OutcomeCase{"NotConnected", false, "not connected: looked at /dev/ttyUSB0", false, 503},
    OutcomeCase{"LostOnTheWay", false, linkLostText(), true, 503},
    OutcomeCase{"EmptySlot", false, "preset 12 is empty", true, 422},
    OutcomeCase{"NoCard", false, "no smart card in the unit: preset A is on the card", true, 422}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
