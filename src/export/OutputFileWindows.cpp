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
#include <io.h>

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

void SaveFile(const QString& path, const std::function<bool(QIODevice&)>& write, const FileSinkFactory&)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw FileSaveError(path, QStringLiteral("it is a folder"));
    QSaveFile file(info.isSymbolicLink() ? info.canonicalFilePath() : path);
    file.setDirectWriteFallback(false);  // never half a file under the user's name
    if (!file.open(QIODevice::WriteOnly))
        throw FileSaveError(path, file.errorString());
    if (!write(file) || !file.commit()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw FileSaveError(path, why);
    }
}

}  // namespace lx::xls
