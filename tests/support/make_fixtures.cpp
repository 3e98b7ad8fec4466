// Writes realistic fixtures from the dump builder.
//   lx_make_fixtures FOLDER                 realistic-25.dump and realistic-25.csv, the reply to
//                                           "RESULTS TAB" with 25 tests and its results log
//   lx_make_fixtures --tests N --log FILE   a results log of N tests (for benchmarks)

#include "DumpBuilder.h"

#include <QFile>
#include <cstdio>
#include <cstring>

namespace {

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc == 5 && std::strcmp(argv[1], "--tests") == 0 && std::strcmp(argv[3], "--log") == 0) {
        const int tests = std::atoi(argv[2]);
        return Write(QString::fromLocal8Bit(argv[4]), lx::sample::DumpBuilder::realistic(tests, 7).log()) ? 0 : 1;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: lx_make_fixtures FOLDER | lx_make_fixtures --tests N --log FILE\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const auto dump = lx::sample::DumpBuilder::realistic(25, 5);
    return Write(folder + QStringLiteral("/realistic-25.dump"), dump.dump())
                   && Write(folder + QStringLiteral("/realistic-25.csv"), dump.log())
               ? 0
               : 1;
}
