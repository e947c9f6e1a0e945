#pragma once
#include <QByteArray>
#include <string>

// "04 F0 0A 30 08" <-> bytes, for readable tables.
inline QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

inline std::string show(const QByteArray& b)
{
    return b.toHex(' ').toUpper().toStdString();
}
