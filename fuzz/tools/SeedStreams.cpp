// Writes the seeds that come from the program's own workbook template: the template file as
// the program carries it, and its "Workbook" stream on its own.
//
//     lx_fuzz_seed_template <template.xls> <workbook-stream.bin>

#include "export/Template.h"
#include "export/cfb/CompoundFile.h"

#include <QFile>
#include <cstdio>
#include <exception>

namespace {

bool Write(const char* path, const QByteArray& bytes)
{
    QFile f(QString::fromLocal8Bit(path));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <template.xls> <workbook-stream.bin>\n", argv[0]);
        return 2;
    }
    try {
        const QByteArray file = lx::xls::TemplateBytes();
        const QByteArray stream = lx::cfb::CompoundFile::fromBytes(file).stream(QStringLiteral("Workbook"));
        if (!Write(argv[1], file) || !Write(argv[2], stream)) {
            std::fprintf(stderr, "%s: cannot write the seeds\n", argv[0]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
