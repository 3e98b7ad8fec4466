// lintrex: the batch tool of Lintrex Reporter.

#include "BatchCommands.h"
#include "export/OutputFile.h"

#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char* argv[])
{
    // A report is painted with fonts, which need the graphical application object (on the
    // offscreen platform where there is no display); everything else does without.
    bool report = false;
    for (int i = 1; i < argc; ++i)
        report = report || std::strcmp(argv[i], "--report") == 0;
    const std::unique_ptr<QCoreApplication> app =
        report ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    // Standard output through a sink that keeps the system's reason of a failed write: a full
    // disk is told as such.
#ifdef Q_OS_WIN
    // JSON and workbooks go out byte for byte: no carriage return put before each line feed.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    lx::xls::FileSink out(fileno(stdout));
    QFile err;
    out.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered);
    return lx::batch::runBatchCommand(app->arguments().mid(1), out, err);
}
