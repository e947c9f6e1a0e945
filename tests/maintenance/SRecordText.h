// Builds S-record lines for tests.
#pragma once

#include <QByteArray>
#include <algorithm>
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

#include <QList>

// A data record as the test reads it back from a tool's output.
struct TestRecord {
    uint32_t address = 0;
    QByteArray data;
};

// Data records of S-record text (S1/S2/S3 only), checksums not checked.
inline QList<TestRecord> dataRecords(const QByteArray& text)
{
    QList<TestRecord> out;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.size() < 4 || line[0] != 'S' || line[1] < '1' || line[1] > '3') continue;
        const int addrLen = line[1] - '0' + 1;
        const QByteArray bytes = QByteArray::fromHex(line.mid(2));
        TestRecord r;
        for (int i = 1; i <= addrLen; ++i) r.address = (r.address << 8) | uint8_t(bytes[i]);
        r.data = bytes.mid(1 + addrLen, uint8_t(bytes[0]) - addrLen - 1);
        out << r;
    }
    return out;
}

// The write frames a record becomes: 10 bytes at a time, a frame shorter
// than 10 (possibly empty) last.
inline QList<QByteArray> writeFrames(const TestRecord& r, uint32_t base = 0x040000)
{
    QList<QByteArray> out;
    int offset = 0;
    for (;;) {
        const int n = std::min<int>(10, int(r.data.size()) - offset);
        const uint32_t a = r.address + base + uint32_t(offset);
        QByteArray p(1, '\x31');
        for (int i = 3; i >= 0; --i) p.append(char(a >> (8 * i)));
        p.append(char(n));
        p.append(r.data.mid(offset, n));
        out << p;
        if (n < 10) return out;
        offset += n;
    }
}
