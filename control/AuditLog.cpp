/*
 * Writes audit entries as one JSON line each to a file in a private folder, and reads the newest
 * lines back. append makes the folder, takes an exclusive flock on the open file, checks that the
 * name still points at that file, rotates when this line would pass maxBytes_, then writes the
 * line in one write. tail reads audit.log first and then .1, .2 and so on.
 */
#include "control/AuditLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qor::control {

namespace {

// A text longer than this is cut: one line stays one write of a few KB at most.
constexpr qsizetype MaxFieldChars = 512;

// Qt does the escaping: the text goes into a one-element JSON array, and the first and last bytes
// of the compact output, the brackets, are dropped, leaving the quoted, escaped string.
QByteArray jsonString(QString text)
{
    // A 600-character text keeps its first 511 characters plus one marker character, 512 in all;
    // texts of up to 512 characters are left as they are.
    if (text.size() > MaxFieldChars) text = text.left(MaxFieldChars - 1) + QChar(0x2026);
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);  // ["..."] without the brackets
}

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Makes `path` and its missing parents, each with mode 0700.
bool makeFolder(const QString& path, QString* why)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st{};
    if (::stat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return true;
        *why = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    const QString parent = QFileInfo(path).path();
    if (parent != path && !makeFolder(parent, why)) return false;
    // EEXIST counts as success, because another writer may make the same folder between the stat
    // and the mkdir.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        *why = QStringLiteral("cannot make the folder %1: %2").arg(path, systemError(errno));
        return false;
    }
    return true;
}

// Closes the descriptor when it leaves scope, so every return and every retry in append's loop
// also drops the flock. Copying is deleted, so the descriptor is closed only once.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) ::close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
private:
    int fd_;
};

} // namespace

QByteArray auditLine(const AuditEntry& e)
{
    const qint64 ms = e.timeMs ? e.timeMs : QDateTime::currentMSecsSinceEpoch();
    const QString time = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
    QByteArray line = "{\"time\":" + jsonString(time);
    const std::pair<const char*, const QString*> fields[] = {
        {"unit", &e.unit}, {"source", &e.source}, {"who", &e.who}, {"address", &e.address},
        {"request", &e.request}, {"result", &e.result}, {"text", &e.text}};
    for (const auto& [key, value] : fields)
        line += ",\"" + QByteArray(key) + "\":" + jsonString(*value);
    return line + "}\n";
}

AuditLog::AuditLog(const QString& folder, qint64 maxBytes, int keep)
    : folder_(folder), maxBytes_(maxBytes), keep_(keep < 0 ? 0 : keep)
{
}

QString AuditLog::defaultFolder()
{
    // $STATE_DIRECTORY may hold several folders separated by colons, and only the first is used:
    // "/var/lib/a:/var/lib/b" gives "/var/lib/a".
    const QString systemd = qEnvironmentVariable("STATE_DIRECTORY").section(QLatin1Char(':'), 0, 0);
    if (!systemd.isEmpty()) return systemd;
    const QString xdg = qEnvironmentVariable("XDG_STATE_HOME");
    if (!xdg.isEmpty()) return xdg + QStringLiteral("/qor");
    return QDir::homePath() + QStringLiteral("/.local/state/qor");
}

QString AuditLog::path() const
{
    return folder_ + QStringLiteral("/audit.log");
}

bool AuditLog::append(const AuditEntry& entry, QString* error)
{
    QString why;
    auto fail = [&](const QString& text) {
        if (error) *error = QStringLiteral("the audit log %1: %2").arg(path(), text);
        return false;
    };
    if (!makeFolder(folder_, &why)) return fail(why);
    const QByteArray line = auditLine(entry);
    const QByteArray native = QFile::encodeName(path());
    // Every writer (the service, a panel) takes the lock for the size check, the rotation
    // and the write, so two never rotate at once and a failed write can be taken back.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Each of the three passes opens the name afresh. After a rotation, this writer's or
        // another's, the next pass writes to the new file, and three passes that all meet a
        // rotation give up.
        Fd fd(::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
        if (fd.get() < 0) return fail(systemError(errno));
        if (::flock(fd.get(), LOCK_EX) != 0) return fail(systemError(errno));
        struct stat held{}, named{};
        if (::fstat(fd.get(), &held) != 0) return fail(systemError(errno));
        // Another writer rotated it while this one waited: write to the new one.
        if (::stat(native.constData(), &named) != 0 || named.st_ino != held.st_ino || named.st_dev != held.st_dev)
            continue;
        // Only a non-empty regular file is rotated, so a line longer than maxBytes_ still goes
        // into an empty file. With maxBytes_ 1048576, a 1048500-byte file and a 100-byte line, the
        // total is 1048600, so the file is rotated first.
        if (S_ISREG(held.st_mode) && held.st_size > 0 && held.st_size + line.size() > maxBytes_) {
            // Goes from the oldest slot down. With keep_ 4, .3 becomes .4 (replacing the old .4),
            // then .2 becomes .3, .1 becomes .2 and audit.log becomes .1; a missing slot (ENOENT)
            // is passed over.
            for (int n = keep_; n >= 1; --n) {
                const QByteArray from = QFile::encodeName(n == 1 ? path() : path() + QStringLiteral(".%1").arg(n - 1));
                const QByteArray to = QFile::encodeName(path() + QStringLiteral(".%1").arg(n));
                if (::rename(from.constData(), to.constData()) != 0 && errno != ENOENT) return fail(systemError(errno));
            }
            if (keep_ == 0 && ::unlink(native.constData()) != 0) return fail(systemError(errno));
            continue;
        }
        // held.st_size was read under the lock and is where this line begins, so a partial write
        // can be cut back to it.
        const ssize_t written = ::write(fd.get(), line.constData(), size_t(line.size()));
        if (written == line.size()) return true;
        const int code = written < 0 ? errno : ENOSPC;
        // Never leave half a line for the readers.
        if (written > 0 && S_ISREG(held.st_mode)) (void)::ftruncate(fd.get(), held.st_size);
        return fail(systemError(code));
    }
    return fail(QStringLiteral("it kept being rotated by another program"));
}

std::vector<QByteArray> AuditLog::tail(int count) const
{
    std::vector<QByteArray> lines;  // newest first while collecting
    // File 0 is audit.log, then .1 up to .keep_, newest to oldest. Reading stops once count lines
    // are gathered, so a count of 0 or less reads nothing, and missing files are passed over.
    for (int n = 0; n <= keep_ && int(lines.size()) < count; ++n) {
        QFile f(n == 0 ? path() : path() + QStringLiteral(".%1").arg(n));
        if (!f.open(QIODevice::ReadOnly)) continue;
        QList<QByteArray> fileLines = f.readAll().split('\n');
        for (auto it = fileLines.crbegin(); it != fileLines.crend() && int(lines.size()) < count; ++it)
            if (!it->isEmpty()) lines.push_back(*it);
    }
    return {lines.rbegin(), lines.rend()};
}

} // namespace qor::control
