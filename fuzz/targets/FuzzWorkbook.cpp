// Workbook files: the input is a whole .xls file (a compound file around a BIFF8 "Workbook"
// stream), read as the export reads its template: every stream of the container, then the
// workbook model, which is written back as the export writes its copy.

#include "export/cfb/CompoundFile.h"
#include "export/xls/XlsFile.h"
#include "support/FuzzSupport.h"

using namespace lx;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray file = fuzz::Bytes(data, size);
    fuzz::Guarded([&] {
        const cfb::CompoundFile container = cfb::CompoundFile::fromBytes(file);
        for (const QString& name : container.streamNames())
            (void)container.stream(name);
    });
    fuzz::Guarded([&] {
        const xls::Workbook book = xls::XlsFile::fromBytes(file);
        (void)xls::XlsFile::toBytes(book);
    });
    return 0;
}
