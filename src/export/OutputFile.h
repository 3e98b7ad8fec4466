#pragma once
// Writing a file where the user asked for it, the way "save, replacing the file" is meant:
//
//   a new name or a regular file     the bytes go to a temporary file in the same folder,
//                                    which then takes the name (rename): the old file stays
//                                    as it was until the new one is complete, and a failure
//                                    leaves neither a partial file nor the temporary one; a
//                                    replaced file keeps its permissions
//   a symbolic link                  the same for the file it points to; the link stays
//   a character device or a pipe     written straight into it (/dev/stdout, a named pipe)
//   a folder, anything else          refused
//
// Failures throw FileSaveError, which names the file as given; a full disk says so.
// OutputFilePosix.cpp saves as above; OutputFileWindows.cpp saves every name through QSaveFile.

#include "export/xls/XlsError.h"

#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

namespace lx::xls {

// Why a system error code (errno) stops a save, in words for the user: "the disk is full" for
// no room left, else the system's own text.
QString saveFailureReason(int error);

class FileSaveError : public XlsError {
public:
    FileSaveError(const QString& path, const QString& reason);
    const QString& path() const { return m_path; }
    // Why, in words for the user: "the disk is full", "it is a folder", "Permission denied".
    const QString& reason() const { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};

// The device a file is written through: an open file descriptor (not owned), each write
// carried out in full. It remembers the system's error code of the first failed write, so
// that a full disk can be told from other failures; tests derive from it to fail on purpose.
class FileSink : public QIODevice {
public:
    explicit FileSink(int fd);
    // The error code (errno) of the failed write; 0 while none failed.
    int failure() const { return m_failure; }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;
    // Records a failure with the error code `error`; returns -1, what writeData then returns.
    qint64 fail(int error);
    int descriptor() const { return m_fd; }

private:
    int m_fd;
    int m_failure = 0;
};

// Makes the device for a file descriptor; the default makes a plain FileSink.
using FileSinkFactory = std::function<std::unique_ptr<FileSink>(int fd)>;

// Writes the file `path` through `write`, which gets the device opened for writing and
// returns false when a write failed. Throws FileSaveError.
void saveFile(const QString& path, const std::function<bool(QIODevice&)>& write,
              const FileSinkFactory& makeSink = {});

}  // namespace lx::xls
