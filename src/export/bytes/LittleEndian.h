#pragma once
// Little-endian appends to a growing buffer and writes into a fixed one: both file layers of
// this library (compound file and BIFF records) store every integer and float this way. The
// reads serve the tests that look at the bytes written; they do no bounds checking.

#include <QByteArray>
#include <QtEndian>
#include <cstring>

namespace lx::bytes {

inline quint8 getU8(const char* p) { return static_cast<quint8>(*p); }
inline quint16 getU16(const char* p) { return qFromLittleEndian<quint16>(p); }
inline quint32 getU32(const char* p) { return qFromLittleEndian<quint32>(p); }

inline void putU8(QByteArray& out, quint8 v) { out.append(static_cast<char>(v)); }
inline void putU16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}
inline void putU32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}
inline void putU64(QByteArray& out, quint64 v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}
inline void putF64(QByteArray& out, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    putU64(out, bits);
}

// Writes into a fixed buffer and returns the position after what was written, for records
// built once per row or cell without growing a byte array.
inline char* writeU16(char* p, quint16 v)
{
    qToLittleEndian(v, p);
    return p + 2;
}
inline char* writeU32(char* p, quint32 v)
{
    qToLittleEndian(v, p);
    return p + 4;
}
inline char* writeF64(char* p, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    qToLittleEndian(bits, p);
    return p + 8;
}

}  // namespace lx::bytes
