// Writes the realistic fixtures of tests/data from the dump builder:
//   realistic-25.dump   a reply to "RESULTS TAB" with 25 tests of every kind
//   realistic-25.csv    the results log the program writes for it
// Run once when the builder changes: build/bin/lx_make_fixtures tests/data

#include "DumpBuilder.h"

#include <QFile>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: lx_make_fixtures FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const auto dump = lx::sample::DumpBuilder::Realistic(25, 5);
    for (const auto& [name, bytes] : {std::pair{QStringLiteral("realistic-25.dump"), dump.dump()},
                                      std::pair{QStringLiteral("realistic-25.csv"), dump.log()}}) {
        QFile f(folder + u'/' + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
    }
    return 0;
}
