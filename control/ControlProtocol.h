#pragma once
// The control line protocol spoken on the panel's local socket and by `qorctl serve`:
// one request a line, one answer a line.
//
//   RECALL 12      -> OK 12 News          (1..100, or A, B, C for the card presets)
//   STATUS         -> OK <one status line>
//   AUTH <token>   -> OK                  (first line on a TCP listener that has a token)
//   anything else  -> ERR <reason>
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
    enum Kind { Invalid, Recall, Status, Auth };
    Kind kind = Invalid;
    int preset = -1;       // Recall: display index 0..102
    QByteArray token;      // Auth
    QString error;         // Invalid: why, one line
};

// One line as received, without its "\n".
Request parseRequest(QByteArrayView line);

// "OK <text>\n" / "ERR <reason>\n"; line breaks in the text become spaces and other control
// characters a visible "\xNN", so an answer is always one line.
QByteArray okAnswer(const QString& text = {});
QByteArray errAnswer(const QString& reason);

// The request line for the client side ("RECALL 12\n", "STATUS\n").
QByteArray recallLine(int displayIndex);
QByteArray statusLine();

// Equal contents, in a time that does not depend on where they differ.
bool sameToken(const QByteArray& a, const QByteArray& b);

} // namespace qor::control
