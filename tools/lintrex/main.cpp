// lintrex: the batch tool of Lintrex Reporter.

#include "BatchCommands.h"
#include "export/OutputFile.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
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
    return lx::batch::Run(app.arguments().mid(1), out, err);
}
