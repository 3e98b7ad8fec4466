#include "export/xls/XlsFile.h"

#include "export/cfb/CompoundFile.h"
#include "export/cfb/CompoundFileWriter.h"
#include "export/xls/XlsError.h"
#include "export/xls/XlsReader.h"
#include "export/xls/XlsWriter.h"

#include <QBuffer>
#include <QFile>

namespace lx::xls {

namespace {

const QString kWorkbookStream = QStringLiteral("Workbook");
constexpr qsizetype kMinWorkbookStream = 4096;

}  // namespace

Workbook XlsFile::fromBytes(const QByteArray& file)
{
    const cfb::CompoundFile container = cfb::CompoundFile::fromBytes(file);
    if (!container.hasStream(kWorkbookStream)) {
        if (container.hasStream(QStringLiteral("Book")))
            throw XlsError("Excel 5.0/95 workbooks (a \"Book\" stream) are not supported, only Excel 97-2003");
        throw XlsError("not an Excel workbook: the file has no \"Workbook\" stream");
    }
    Workbook book = XlsReader::read(container.stream(kWorkbookStream));
    for (const QString& name : container.streamNames())
        if (name.startsWith(QChar(5)))
            book.propertyStreams().append({name, container.stream(name)});
    return book;
}

namespace {

// The container around the workbook stream: a small stream padded as bytes, a larger one
// written straight from the model when the file is written.
cfb::CompoundFileWriter Container(const Workbook& book, const XlsWriter& stream)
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
    for (const auto& [name, data] : book.propertyStreams())
        writer.addStream(name, data);
    return writer;
}

}  // namespace

QByteArray XlsFile::toBytes(const Workbook& book)
{
    const XlsWriter stream(book);
    return Container(book, stream).toBytes();
}

Workbook XlsFile::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw XlsError("cannot open " + path.toStdString() + ": " + file.errorString().toStdString());
    return fromBytes(file.readAll());
}

void XlsFile::save(const Workbook& book, const QString& path, const FileSinkFactory& makeSink)
{
    const XlsWriter stream(book);
    const cfb::CompoundFileWriter container = Container(book, stream);
    SaveFile(path, [&container](QIODevice& device) { return container.writeTo(device); }, makeSink);
}

}  // namespace lx::xls
