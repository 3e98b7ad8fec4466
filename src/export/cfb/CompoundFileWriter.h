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
#include <QIODevice>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

namespace lx::cfb {

class CompoundFileWriter {
public:
    // Adds a stream under the root. Throws CfbError for an empty name, a name longer than 31
    // characters or containing / \ : !, or a name already added (compared without case).
    void addStream(const QString& name, const QByteArray& data);
    // Adds a stream of `size` bytes that `write` hands to the device when the file is written
    // (it returns false when a write fails). Throws CfbError as above, and for a size below
    // 4096: a stream in the mini stream must be given as bytes.
    void addStream(const QString& name, qint64 size, std::function<bool(QIODevice&)> write);

    // The complete file.
    QByteArray toBytes() const;
    // The same written to a device, the streams' bytes straight from where they are; false
    // when a write fails (the device tells why).
    bool writeTo(QIODevice& device) const;

private:
    struct Stream {
        QString name;
        QByteArray data;
        qint64 size = 0;
        std::function<bool(QIODevice&)> write;  // instead of data
    };
    void checkName(const QString& name) const;
    // The file but for the large streams: the bytes before them and the tables after them.
    struct Layout {
        QByteArray head;
        std::vector<qsizetype> largeSectors;  // per stream; 0 for one in the mini stream
        QByteArray tail;
        qsizetype size = 0;
    };
    Layout layout() const;
    bool produce(const Layout& layout, QIODevice& device) const;

    QList<Stream> m_streams;
};

}  // namespace lx::cfb
