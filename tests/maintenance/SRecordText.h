// Builds S-record lines for tests.
#pragma once

#include <QByteArray>
#include <cstdint>

inline QByteArray srecLine(int type, uint32_t address, const QByteArray& data)
{
    const int addrLen = type + 1;
    QByteArray bytes;
    bytes.append(char(addrLen + data.size() + 1));
    for (int i = addrLen - 1; i >= 0; --i) bytes.append(char(address >> (8 * i)));
    bytes.append(data);
    unsigned sum = 0;
    for (char c : bytes) sum += uint8_t(c);
    bytes.append(char(0xFF - (sum & 0xFF)));
    return "S" + QByteArray::number(type) + bytes.toHex().toUpper();
}

inline QByteArray patternBytes(int n, int seed = 1)
{
    QByteArray out;
    uint32_t x = uint32_t(seed) * 2654435761u + 12345u;
    for (int i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        out.append(char(x >> 16));
    }
    return out;
}
