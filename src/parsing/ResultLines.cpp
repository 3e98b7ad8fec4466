#include "parsing/ResultLines.h"

#include "core/Codec.h"
#include "core/Errors.h"
#include "core/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <vector>

namespace lx {

QStringList CleanResultLines(const QStringList& replyLines)
{
    QStringList out;
    out.reserve(replyLines.size());
    std::vector<char16_t> buf;
    for (const QString& line : replyLines) {
        if (TrimView(line).size() < 10)
            continue;
        const char16_t* src = reinterpret_cast<const char16_t*>(line.utf16());
        const qsizetype n = line.size();
        buf.resize(std::size_t(2 * n));  // every tab becomes two characters
        char16_t* dst = buf.data();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = src[i];
            if (c == u',')
                continue;
            if (c == u'\t') {
                *dst++ = u',';
                *dst++ = u' ';
            } else {
                *dst++ = c;
            }
        }
        const QStringView cleaned(buf.data(), dst - buf.data());
        if (!TrimView(cleaned).isEmpty())
            out.append(cleaned.size() == n ? line : cleaned.toString());
    }
    return out;
}

int SplitTrimmedFields(QStringView s, QChar sep, QStringView* out, int maxFields)
{
    if (s.isEmpty())
        return 0;
    int count = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= s.size(); ++i) {
        if (i == s.size() || s[i] == sep) {
            if (count < maxFields)
                out[count] = TrimView(s.sliced(start, i - start));
            ++count;
            start = i + 1;
        }
    }
    return count;
}

namespace {

constexpr qint64 kChunkBytes = 64 * 1024;

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

[[noreturn]] void TooLarge(const QString& path, qint64 size)
{
    const qint64 mb = 1024 * 1024;
    throw LxError(QStringLiteral("\"%1\" is too large to be a results log (%2 MB; a results log holds at most %3 MB).")
                      .arg(Native(path))
                      .arg((size + mb - 1) / mb)
                      .arg(LogLineReader::MaxLogBytes / mb));
}

}  // namespace

LogLineReader::LogLineReader(const QString& path) : m_path(path), m_file(path)
{
    // A missing file is named by the failing open below.
    const QFileInfo info(path);
    if (info.exists()) {
        if (info.isDir())
            throw LxError(QStringLiteral("\"%1\" is a folder, not a results log.").arg(Native(path)));
        if (!info.isFile())
            throw LxError(QStringLiteral("\"%1\" is not a regular file (it is a device, a pipe or a socket) and "
                                         "cannot be read as a results log.")
                              .arg(Native(path)));
        if (info.size() > MaxLogBytes)
            TooLarge(path, info.size());
    }
    if (!m_file.open(QIODevice::ReadOnly))
        throw LxError(QStringLiteral("Cannot open file \"%1\". %2").arg(Native(path), m_file.errorString()));
}

LogLineReader::~LogLineReader() = default;

void LogLineReader::fill()
{
    if (m_atEnd)
        return;
    m_chunk.resize(kChunkBytes);
    const qint64 got = m_file.read(m_chunk.data(), kChunkBytes);
    if (got < 0)
        throw LxError(QStringLiteral("Cannot read file \"%1\". %2").arg(Native(m_path), m_file.errorString()));
    m_read += got;
    if (m_read > MaxLogBytes)  // a file that grows while it is read
        TooLarge(m_path, m_read);
    QByteArrayView bytes(m_chunk.constData(), got);
    if (m_encoding == Encoding::Unknown) {
        // The decoders keep a second mark as U+FEFF, as the whole-file reading does.
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            m_decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
            m_flushUtf8 = true;
            bytes = bytes.sliced(3);
        } else if (bytes.startsWith("\xFF\xFE")) {
            m_decoder = QStringDecoder(QStringDecoder::Utf16LE);
            bytes = bytes.sliced(2);
        } else if (bytes.startsWith("\xFE\xFF")) {
            m_decoder = QStringDecoder(QStringDecoder::Utf16BE);
            bytes = bytes.sliced(2);
        }
        m_encoding = m_decoder.isValid() ? Encoding::Decoder : Encoding::Cp1252;
    }
    if (got == 0) {
        m_atEnd = true;
        if (!m_flushUtf8)
            return;
        // An incomplete sequence at the very end: a line feed after it makes the decoder give
        // the character it stands for; the line feed itself is dropped again.
        bytes = QByteArrayView("\n", 1);
    }
    const qsizetype old = m_text.size();
    if (m_encoding == Encoding::Cp1252) {
        m_text.resize(old + bytes.size());
        char16_t* dst = reinterpret_cast<char16_t*>(m_text.data()) + old;
        const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
        for (qsizetype i = 0; i < bytes.size(); ++i)
            dst[i] = Cp1252Char(src[i]);
    } else {
        m_text.resize(old + m_decoder.requiredSpace(bytes.size()));
        const QChar* end = m_decoder.appendToBuffer(m_text.data() + old, bytes);
        m_text.resize(end - m_text.constData());
        if (m_atEnd)
            m_text.chop(1);  // the line feed of the flush
    }
}

bool LogLineReader::next(QStringView& line)
{
    for (;;) {
        const qsizetype n = m_text.size();
        if (m_skipLf && (m_pos < n || m_atEnd)) {
            if (m_pos < n && m_text.at(m_pos) == u'\n')
                ++m_pos;
            m_skipLf = false;
        }
        if (!m_skipLf) {
            const char16_t* s = reinterpret_cast<const char16_t*>(m_text.constData());
            qsizetype i = std::max(m_scanned, m_pos);
            while (i < n && s[i] != u'\r' && s[i] != u'\n')
                ++i;
            if (i < n) {
                line = QStringView(s + m_pos, i - m_pos);
                m_skipLf = s[i] == u'\r';
                m_pos = m_scanned = i + 1;
                return true;
            }
            m_scanned = n;
            if (m_atEnd) {
                if (m_pos == n)
                    return false;
                line = QStringView(s + m_pos, n - m_pos);
                m_pos = n;
                return true;
            }
        }
        // Keep the unfinished line, then read on.
        m_text.remove(0, m_pos);
        m_scanned -= m_pos;
        m_pos = 0;
        fill();
    }
}

void WriteLinesFile(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    qsizetype total = 0;
    for (const QString& l : lines)
        total += l.size() + 2;
    bytes.reserve(total);
    for (const QString& l : lines) {
        bytes += EncodeCp1252(l);
        bytes += "\r\n";
    }
    QSaveFile f(path);
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw LxError(QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), f.errorString()));
}

QString ParseFailureText(const QString& wc, const QString& cable, int pair, const QString& item)
{
    return QStringLiteral("Unable to parse data item: \r\nWire Center: ") + wc + QStringLiteral("\r\nCable: ") + cable
           + QStringLiteral("\r\nPair: ") + QString::number(pair) + QStringLiteral("\r\nTest: ") + item;
}

}  // namespace lx
