// Saving a file on Windows. Devices and pipes are no file names a user picks there, so every
// name is saved through QSaveFile: the bytes go to a temporary file beside the target, which
// then replaces it, and a failure leaves neither a partial file nor the temporary one. A folder
// is refused; a symbolic link has the file it points to replaced, and the link stays.

#include "export/OutputFile.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <io.h>
#include <memory>

namespace lx::xls {

qint64 FileSink::writeData(const char* data, qint64 size)
{
    if (m_failure)
        return -1;
    qint64 done = 0;
    while (done < size) {
        const int n = ::_write(m_fd, data + done, unsigned(std::min<qint64>(size - done, INT_MAX)));
        if (n <= 0)
            return fail(n < 0 ? errno : EIO);
        done += n;
    }
    return done;
}

void saveFile(const QString& path, const std::function<bool(QIODevice&)>& write, const FileSinkFactory& makeSink)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw FileSaveError(path, QStringLiteral("it is a folder"));
    QSaveFile file(info.isSymbolicLink() ? info.canonicalFilePath() : path);
    file.setDirectWriteFallback(false);  // never half a file under the user's name
    if (!file.open(QIODevice::WriteOnly))
        throw FileSaveError(path, file.errorString());
    // The bytes go through a sink on the file's descriptor, which keeps the system's reason of a
    // failed write (a full disk is told as such). The descriptor's default mode is text, which
    // would turn every line feed of a workbook into two bytes.
    const int fd = file.handle();
    _setmode(fd, _O_BINARY);
    const std::unique_ptr<FileSink> sink = makeSink ? makeSink(fd) : std::make_unique<FileSink>(fd);
    int error = sink->open(QIODevice::WriteOnly | QIODevice::Unbuffered) ? 0 : EIO;
    if (!error) {
        const bool written = write(*sink);
        error = sink->failure() ? sink->failure() : (written ? 0 : EIO);
    }
    if (error) {
        file.cancelWriting();
        throw FileSaveError(path, saveFailureReason(error));
    }
    if (!file.commit())
        throw FileSaveError(path, file.errorString());
}

}  // namespace lx::xls
