#pragma once
// Reads a compound file (OLE2 structured storage) held in memory and gives the streams
// stored directly under its root storage. Nested storages are not descended into.
//
// Everything is read and checked when the file is opened: a file that is truncated, whose
// sector chains loop or leave the file, whose sizes do not match their chains, or whose
// directory tree loops is refused with a CfbError; nothing is read outside the given bytes.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace lx::cfb {

class CompoundFile {
public:
    // Parses the whole file. Throws CfbError when it is not a valid compound file.
    static CompoundFile fromBytes(const QByteArray& file);

    // Names of the streams under the root storage, in directory order.
    QStringList streamNames() const;
    // Whether a stream of that name (compared without case, as the format does) exists.
    bool hasStream(const QString& name) const;
    // The stream's bytes. Throws CfbError when there is no such stream.
    QByteArray stream(const QString& name) const;

private:
    struct Stream {
        QString name;
        QByteArray data;
    };
    QList<Stream> m_streams;
};

}  // namespace lx::cfb
