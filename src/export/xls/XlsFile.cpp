#include "export/xls/XlsFile.h"

#include "export/cfb/CompoundFileWriter.h"
#include "export/xls/XlsWriter.h"

#include <QBuffer>

namespace lx::xls {

namespace {

const QString kWorkbookStream = QStringLiteral("Workbook");
constexpr qsizetype kMinWorkbookStream = 4096;

// The container around the workbook stream: a small stream padded as bytes, a larger one
// written straight from the model when the file is written.
cfb::CompoundFileWriter compoundFile(const XlsWriter& stream)
{
    cfb::CompoundFileWriter writer;
    if (stream.size() < kMinWorkbookStream) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        stream.writeTo(buffer);
        bytes.append(kMinWorkbookStream - bytes.size(), '\0');
        writer.addStream(kWorkbookStream, bytes);
    } else {
        writer.addStream(kWorkbookStream, stream.size(), [&stream](QIODevice& device) { return stream.writeTo(device); });
    }
    return writer;
}

}  // namespace

QByteArray XlsFile::toBytes(const Workbook& book)
{
    const XlsWriter stream(book);
    return compoundFile(stream).toBytes();
}

void XlsFile::save(const Workbook& book, const QString& path, const FileSinkFactory& makeSink)
{
    const XlsWriter stream(book);
    const cfb::CompoundFileWriter container = compoundFile(stream);
    saveFile(path, [&container](QIODevice& device) { return container.writeTo(device); }, makeSink);
}

}  // namespace lx::xls
