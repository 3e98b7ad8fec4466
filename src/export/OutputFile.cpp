// What saving a file does the same way on every system: the error it throws, the words for a
// system error code, and the parts of the device that do not write.

#include "export/OutputFile.h"

#include <cerrno>
#include <cstring>

namespace lx::xls {

QString saveFailureReason(int error)
{
    if (error == ENOSPC)
        return QStringLiteral("the disk is full");
    return QString::fromLocal8Bit(std::strerror(error));
}

FileSaveError::FileSaveError(const QString& path, const QString& reason)
    : XlsError("cannot write " + path.toStdString() + ": " + reason.toStdString()), m_path(path), m_reason(reason)
{
}

FileSink::FileSink(int fd) : m_fd(fd) {}

qint64 FileSink::readData(char*, qint64) { return -1; }

qint64 FileSink::fail(int error)
{
    if (!m_failure)
        m_failure = error;
    setErrorString(saveFailureReason(error));
    return -1;
}

}  // namespace lx::xls
