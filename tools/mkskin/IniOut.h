// The skin file as the generator writes it: sections and keys in the order
// they are added, CRLF line ends as on the platform the format comes from.
#pragma once

#include <QByteArray>
#include <QRect>
#include <QString>

#include <utility>
#include <vector>

namespace mkskin {

class IniOut {
public:
    void comment(const QString& text);
    void set(const QString& section, const QString& key, const QString& value);
    void set(const QString& section, const QString& key, int value) { set(section, key, QString::number(value)); }
    void rect(const QString& section, const QString& key, const QRect& r);   // "x1,y1,x2,y2", inclusive
    void point(const QString& section, const QString& key, QPoint p);        // "x,y"
    QByteArray bytes() const;

private:
    struct Section {
        QString name;
        std::vector<QString> lines;
    };
    Section& section(const QString& name);
    std::vector<QString> header_;
    std::vector<Section> sections_;
};

} // namespace mkskin
