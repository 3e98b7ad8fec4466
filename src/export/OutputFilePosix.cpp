// Saving a file on POSIX systems: see OutputFile.h for what each kind of name gets.

#include "export/OutputFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lx::xls {

namespace {

QByteArray encodedName(const QString& path) { return QFile::encodeName(path); }

// A descriptor closed when it goes out of scope unless closed before.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    // close(), with its error code (0 when it succeeded).
    int close()
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0 ? 0 : errno;
    }

private:
    int m_fd;
};

// Writes through a sink for `fd`; the error code of what failed, 0 when all was written.
int writeThrough(int fd, const std::function<bool(QIODevice&)>& write, const FileSinkFactory& makeSink)
{
    std::unique_ptr<FileSink> sink = makeSink ? makeSink(fd) : std::make_unique<FileSink>(fd);
    if (!sink->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return EIO;
    const bool written = write(*sink);
    if (sink->failure())
        return sink->failure();
    return written ? 0 : EIO;
}

enum class Kind { New, Regular, Stream };

struct Target {
    Kind kind = Kind::New;
    QString path;        // where the bytes go: the file a link names, in the end
    mode_t mode = 0;     // of a regular file
};

// What `path` names, following symbolic links.
Target examine(const QString& path)
{
    const QByteArray native = encodedName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            throw FileSaveError(path, QStringLiteral("it is a folder"));
        if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))
            return {Kind::Stream, path, 0};
        if (!S_ISREG(st.st_mode))
            throw FileSaveError(path, QStringLiteral("it is neither a file nor a device or pipe to write into"));
        if (::access(native.constData(), W_OK) != 0)
            throw FileSaveError(path, saveFailureReason(errno));
        struct stat link {};
        const bool isLink = ::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode);
        // The file itself, so that the new one takes its place and the link stays.
        return {Kind::Regular, isLink ? QFileInfo(path).canonicalFilePath() : path, st.st_mode};
    }
    if (errno != ENOENT)
        throw FileSaveError(path, saveFailureReason(errno));
    // Nothing there yet, or a link to nothing: the file is made where the last link points.
    QString at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat link {};
        if (::lstat(encodedName(at).constData(), &link) != 0 || !S_ISLNK(link.st_mode))
            return {Kind::New, at, 0};
        at = QFileInfo(at).symLinkTarget();
    }
    throw FileSaveError(path, saveFailureReason(ELOOP));
}

// A fresh file beside `target` that no one else uses: ".NAME.XXXXXX".
int createTemporary(const QString& target, QString& name)
{
    const QFileInfo info(target);
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString suffix;
        for (int i = 0; i < 6; ++i)
            suffix += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
        name = info.path() + QStringLiteral("/.") + info.fileName() + u'.' + suffix;
        const int fd = ::open(encodedName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

void saveStream(const QString& path, const std::function<bool(QIODevice&)>& write, const FileSinkFactory& makeSink)
{
    Descriptor fd(::open(encodedName(path).constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        throw FileSaveError(path, saveFailureReason(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)))
        throw FileSaveError(path, QStringLiteral("it changed while it was being written"));
    if (const int error = writeThrough(fd.get(), write, makeSink))
        throw FileSaveError(path, saveFailureReason(error));
    if (const int error = fd.close())
        throw FileSaveError(path, saveFailureReason(error));
}

void saveReplacing(const QString& path, const Target& target, const std::function<bool(QIODevice&)>& write,
                   const FileSinkFactory& makeSink)
{
    QString temporary;
    Descriptor fd(createTemporary(target.path, temporary));
    if (fd.get() < 0)
        throw FileSaveError(path, saveFailureReason(errno));
    const QByteArray native = encodedName(temporary);
    int error = 0;
    if (target.kind == Kind::Regular)
        ::fchmod(fd.get(), target.mode & 07777);  // best effort, as a copy would
    error = writeThrough(fd.get(), write, makeSink);
    if (const int closed = fd.close(); !error)
        error = closed;
    if (!error && ::rename(native.constData(), encodedName(target.path).constData()) != 0)
        error = errno;
    if (error) {
        ::unlink(native.constData());
        throw FileSaveError(path, saveFailureReason(error));
    }
}

}  // namespace

qint64 FileSink::writeData(const char* data, qint64 size)
{
    if (m_failure)
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, std::size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : EIO);
        done += n;
    }
    return done;
}

void saveFile(const QString& path, const std::function<bool(QIODevice&)>& write, const FileSinkFactory& makeSink)
{
    const Target target = examine(path);
    if (target.kind == Kind::Stream)
        saveStream(path, write, makeSink);
    else
        saveReplacing(path, target, write, makeSink);
}

}  // namespace lx::xls
