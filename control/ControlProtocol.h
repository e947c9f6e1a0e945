#pragma once
// The control line protocol spoken on the panel's local socket and by `qorctl serve`:
// one request a line, one answer a line.
//
//   RECALL 12      -> OK 12 News          (1..100, or A, B, C for the card presets)
//   STATUS         -> OK <one status line>
//   RECALL NAME 12, STATUS NAME           (a service of several units: the unit by its name)
//   AUTH <token>   -> OK                  (first line on a TCP listener that has a token)
//   anything else  -> ERR <reason>
//
// On the local socket only (over TCP they are answered ERR and nothing runs), for the
// programs that show the unit elsewhere (the web page of `qorctl serve`):
//
//   WATCH          -> OK, then "EVENT <json>" at once and on every change of the unit's
//                     state, "PING" every few seconds; the connection stays a subscription
//   PRESETS        -> OK <json array of the 103 presets as the holder would play them>
//   CHAIN          -> OK <json: the playing preset as one entry of a preset document>
//   BACKUP         -> "PROGRESS <0..100>" lines, then OK <base64 of the preset document>
//
// Keywords in any letter case; lines end in "\n" (a "\r" before it is dropped). Only
// printable ASCII is accepted.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace qor::control {

// Longest request line, without its line end. Longer lines are refused unread.
inline constexpr int MaxLineBytes = 128;

struct Request {
    enum Kind { Invalid, Recall, Status, Auth, Watch, Presets, Chain, Backup };
    Kind kind = Invalid;
    int preset = -1;       // Recall: display index 0..102
    QByteArray token;      // Auth
    QString unit;          // Recall, Status: the unit named (withUnit); empty when none is
    QString error;         // Invalid: why, one line
};

// One line as received, without its "\n". `withUnit`: RECALL and STATUS may name the
// unit first (a name of 1 to 32 of [A-Za-z0-9._-]).
Request parseRequest(QByteArrayView line, bool withUnit = false);

// A unit's name in a service: 1 to 32 of [A-Za-z0-9._-].
bool validUnitName(const QString& name);

// Requests served on the local socket only.
bool localOnly(Request::Kind kind);
// The longest answer line a client takes for a request of `kind`, without its line end:
// the preset list and the chain are tens of kilobytes, a backup's document a megabyte.
int maxAnswerBytes(Request::Kind kind);
// The request line of a kind that takes nothing after it ("STATUS\n", "WATCH\n").
QByteArray requestLine(Request::Kind kind);
// Lines of a watch and of a backup before its answer.
inline constexpr QByteArrayView EventPrefix = "EVENT ";
inline constexpr QByteArrayView PingLine = "PING";
inline constexpr QByteArrayView ProgressPrefix = "PROGRESS ";

// "OK <text>\n" / "ERR <reason>\n"; line breaks in the text become spaces and other control
// characters a visible "\xNN", so an answer is always one line.
QByteArray okAnswer(const QString& text = {});
QByteArray errAnswer(const QString& reason);

// An answer line read back: whether it is OK, and its text (without "OK"/"ERR").
struct Answer {
    bool ok = false;
    QString text;
};
Answer readAnswer(const QByteArray& line);

// The request line for the client side ("RECALL 12\n", "STATUS\n").
QByteArray recallLine(int displayIndex);
QByteArray statusLine();

// The request in words for logs: "recall 12", "status", "auth", ...
QString requestText(const Request& request);

// Equal contents, in a time that does not depend on where they differ.
bool sameToken(const QByteArray& a, const QByteArray& b);

} // namespace qor::control
