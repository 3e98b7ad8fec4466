// Workbook streams: the input is the BIFF8 record stream that a compound file's "Workbook"
// stream holds, given straight to the workbook reader (the container's own checks cannot turn
// these inputs away first); the model read is written back as the export writes its copy.

#include "export/xls/XlsFile.h"
#include "export/xls/XlsReader.h"
#include "support/FuzzSupport.h"

using namespace lx;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::InitProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray stream = fuzz::Bytes(data, size);
    fuzz::Guarded([&] {
        const xls::Workbook book = xls::XlsReader::read(stream);
        (void)xls::XlsFile::toBytes(book);
    });
    return 0;
}
