#pragma once
// Builds a version 3 compound file (512-byte sectors) whose root storage holds the given
// streams, e.g. "Workbook" and "\x05SummaryInformation".
//
// Layout written, in sector order:
//   mini FAT | directory | mini stream | each large stream | FAT | DIFAT
// Streams shorter than 4096 bytes go into the mini stream; the others get sectors of their
// own. DIFAT sectors appear only when the FAT needs more than the 109 sectors the header
// can list (files above roughly 7 MB).

#include <QByteArray>
#include <QList>
#include <QString>

namespace lx::cfb {

class CompoundFileWriter {
public:
    // Adds a stream under the root. Throws CfbError for an empty name, a name longer than 31
    // characters or containing / \ : !, or a name already added (compared without case).
    void addStream(const QString& name, const QByteArray& data);

    // The complete file.
    QByteArray toBytes() const;

private:
    struct Stream {
        QString name;
        QByteArray data;
    };
    QList<Stream> m_streams;
};

}  // namespace lx::cfb
