/*
 * Collects header comment lines and named sections of key=value lines, then serialises them as
 * Latin-1 text with CRLF line ends. set appends to a section that is found or created by name, so
 * each section keeps the place of its first use and its keys stay in the order they were set; rect
 * and point only format their values for set.
 */
#include "IniOut.h"

namespace mkskin {

void IniOut::comment(const QString& text)
{
    header_.push_back(QStringLiteral("; ") + text);
}

// Linear search by exact name, so a later set to an existing section appends to it rather than
// opening a second block with the same name.
IniOut::Section& IniOut::section(const QString& name)
{
    for (auto& s : sections_)
        if (s.name == name)
            return s;
    sections_.push_back({name, {}});
    return sections_.back();
}

void IniOut::set(const QString& sectionName, const QString& key, const QString& value)
{
    section(sectionName).lines.push_back(key + QLatin1Char('=') + value);
}

void IniOut::rect(const QString& s, const QString& key, const QRect& r)
{
    set(s, key, QStringLiteral("%1,%2,%3,%4").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom()));
}

void IniOut::point(const QString& s, const QString& key, QPoint p)
{
    set(s, key, QStringLiteral("%1,%2").arg(p.x()).arg(p.y()));
}

QByteArray IniOut::bytes() const
{
    QByteArray out;
    for (const auto& h : header_)
        out += h.toLatin1() + "\r\n";
    for (const auto& s : sections_) {
        // A blank line goes before every section except the first one when no header comment was
        // written.
        if (!out.isEmpty())
            out += "\r\n";
        out += '[' + s.name.toLatin1() + "]\r\n";
        for (const auto& l : s.lines)
            out += l.toLatin1() + "\r\n";
    }
    return out;
}

} // namespace mkskin
