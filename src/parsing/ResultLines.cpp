#include "parsing/ResultLines.h"

#include "core/Codec.h"
#include "core/Errors.h"
#include "core/Text.h"
#include "export/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <bit>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lx {

namespace {

// The first CR or LF in s[i, n), or n.
qsizetype findLineEnd(const char16_t* s, qsizetype i, qsizetype n)
{
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi16(u'\r'), lf = _mm_set1_epi16(u'\n');
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, cr), _mm_cmpeq_epi16(v, lf)));
        if (hits != 0)
            return i + std::countr_zero(unsigned(hits)) / 2;
    }
#endif
    for (; i < n; ++i)
        if (s[i] == u'\r' || s[i] == u'\n')
            return i;
    return n;
}

// The first c in s[i, n), or n.
qsizetype findChar(const char16_t* s, qsizetype i, qsizetype n, char16_t c)
{
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi16(short(c));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const int hits = _mm_movemask_epi8(_mm_cmpeq_epi16(v, wanted));
        if (hits != 0)
            return i + std::countr_zero(unsigned(hits)) / 2;
    }
#endif
    for (; i < n; ++i)
        if (s[i] == c)
            return i;
    return n;
}

}  // namespace

QStringList cleanResultLines(const QStringList& replyLines)
{
    QStringList out;
    out.reserve(replyLines.size());
    std::vector<char16_t> buf;
    for (const QString& line : replyLines) {
        if (trimView(line).size() < 10)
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
        if (!trimView(cleaned).isEmpty())
            out.append(cleaned.size() == n ? line : cleaned.toString());
    }
    return out;
}

int splitTrimmedFields(QStringView s, QChar sep, QStringView* out, int maxFields)
{
    if (s.isEmpty())
        return 0;
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    int count = 0;
    for (qsizetype start = 0;;) {
        const qsizetype end = findChar(p, start, n, sep.unicode());
        if (count < maxFields)
            out[count] = trimView(QStringView(p + start, end - start));
        ++count;
        if (end == n)
            return count;
        start = end + 1;
    }
}

namespace {

// Small chunks: each fresh page of memory costs a fault, so a small buffer used over and over
// is cheaper than a large one, and the reads stay few enough.
constexpr qint64 kChunkBytes = 16 * 1024;

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

[[noreturn]] void tooLarge(const QString& path, qint64 size)
{
    const qint64 mb = 1024 * 1024;
    throw LxError(QStringLiteral("\"%1\" is too large to be a results log (%2 MB; a results log holds at most %3 MB).")
                      .arg(native(path))
                      .arg((size + mb - 1) / mb)
                      .arg(LogLineReader::kMaxLogBytes / mb));
}

}  // namespace

LogLineReader::LogLineReader(const QString& path) : m_path(path), m_file(path)
{
    // A missing file is named by the failing open below.
    const QFileInfo info(path);
    if (info.exists()) {
        if (info.isDir())
            throw LxError(QStringLiteral("\"%1\" is a folder, not a results log.").arg(native(path)));
        if (!info.isFile())
            throw LxError(QStringLiteral("\"%1\" is not a regular file (it is a device, a pipe or a socket) and "
                                         "cannot be read as a results log.")
                              .arg(native(path)));
        if (info.size() > kMaxLogBytes)
            tooLarge(path, info.size());
    }
    if (!m_file.open(QIODevice::ReadOnly))
        throw LxError(QStringLiteral("Cannot open file \"%1\". %2").arg(native(path), m_file.errorString()));
}

LogLineReader::~LogLineReader() = default;

char16_t* LogLineReader::textRoom(qsizetype n)
{
    // The buffer keeps its size from chunk to chunk; only a line longer than it makes it grow.
    if (m_capacity < m_end + n) {
        const qsizetype capacity = std::max(m_end + n, std::max<qsizetype>(2 * m_capacity, kChunkBytes + 1024));
        std::unique_ptr<char16_t[]> text(new char16_t[std::size_t(capacity)]);  // left uninitialised
        std::copy(m_text.get(), m_text.get() + m_end, text.get());
        m_text = std::move(text);
        m_capacity = capacity;
    }
    return m_text.get() + m_end;
}

namespace {

// Where the last line end in raw[from, size) finishes (just past it), 0 when there is none. A
// UTF-16 code unit is `unit` bytes; `bigEndian` tells its byte order.
qsizetype afterLastLineEnd(QByteArrayView raw, qsizetype from, int unit, bool bigEndian)
{
    const auto* b = reinterpret_cast<const unsigned char*>(raw.data());
    for (qsizetype i = (raw.size() / unit - 1) * unit; i >= from; i -= unit) {
        const unsigned char lo = unit == 1 ? b[i] : b[i + (bigEndian ? 1 : 0)];
        const unsigned char hi = unit == 1 ? 0 : b[i + (bigEndian ? 0 : 1)];
        if (hi == 0 && (lo == '\n' || lo == '\r'))
            return i + unit;
    }
    return 0;
}

}  // namespace

void LogLineReader::fill()
{
    if (m_atEnd)
        return;
    m_chunk.resize(kChunkBytes);
    const qint64 got = m_file.read(m_chunk.data(), kChunkBytes);
    if (got < 0)
        throw LxError(QStringLiteral("Cannot read file \"%1\". %2").arg(native(m_path), m_file.errorString()));
    m_read += got;
    if (m_read > kMaxLogBytes)  // a file that grows while it is read
        tooLarge(m_path, m_read);
    QByteArrayView bytes(m_chunk.constData(), got);
    if (m_encoding == Encoding::Unknown) {
        m_encoding = Encoding::Cp1252;
        for (const auto& [mark, encoding] : {std::pair{QByteArrayView("\xEF\xBB\xBF"), Encoding::Utf8},
                                             std::pair{QByteArrayView("\xFF\xFE"), Encoding::Utf16LE},
                                             std::pair{QByteArrayView("\xFE\xFF"), Encoding::Utf16BE}}) {
            if (bytes.startsWith(mark)) {
                m_encoding = encoding;
                bytes = bytes.sliced(mark.size());
                break;
            }
        }
    }
    m_atEnd = got == 0;

    if (m_encoding == Encoding::Cp1252) {
        // One byte, one character: any cut is clean.
        decodeCp1252Into(textRoom(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        m_end += bytes.size();
        return;
    }

    // UTF-8 and UTF-16 are decoded a piece at a time, each piece ending with a line end, so
    // that no character, and no broken sequence, is cut in two: the decoders then give what
    // they give for the whole text. (Qt's decoders, fed in arbitrary pieces, may give fewer
    // replacement characters for a broken sequence, or swallow the line end after it.) Every
    // piece but the first starts with the line end that ended the one before, decoded again
    // and dropped, so that a byte-order mark after it is read as the character U+FEFF, as it
    // is inside the whole text.
    m_raw.append(bytes);
    const int unit = m_encoding == Encoding::Utf8 ? 1 : 2;
    const qsizetype lead = m_rawLead ? unit : 0;
    const qsizetype cut =
        m_atEnd ? m_raw.size() : afterLastLineEnd(m_raw, lead, unit, m_encoding == Encoding::Utf16BE);
    if (cut <= lead && !m_atEnd)
        return;  // no line ends here yet: read on
    const QByteArrayView piece(m_raw.constData(), cut);
    QString text;
    if (m_encoding == Encoding::Utf8) {
        text = QString::fromUtf8(piece);
    } else {
        QStringDecoder decoder(m_encoding == Encoding::Utf16LE ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        text = decoder(piece);
    }
    const QStringView decoded = QStringView(text).sliced(std::min<qsizetype>(m_rawLead ? 1 : 0, text.size()));
    std::copy(decoded.utf16(), decoded.utf16() + decoded.size(), textRoom(decoded.size()));
    m_end += decoded.size();
    if (m_atEnd) {
        m_raw.clear();
    } else {
        m_raw.remove(0, cut - unit);  // keep the line end as the next piece's lead
        m_rawLead = true;
    }
}

bool LogLineReader::next(QStringView& line)
{
    for (;;) {
        const qsizetype n = m_end;
        if (m_skipLf && (m_pos < n || m_atEnd)) {
            if (m_pos < n && m_text[std::size_t(m_pos)] == u'\n')
                ++m_pos;
            m_skipLf = false;
        }
        if (!m_skipLf) {
            const char16_t* s = m_text.get();
            const qsizetype i = findLineEnd(s, std::max(m_scanned, m_pos), n);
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
        std::copy(m_text.get() + m_pos, m_text.get() + m_end, m_text.get());
        m_end -= m_pos;
        m_scanned -= m_pos;
        m_pos = 0;
        fill();
    }
}

void writeLinesFile(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    qsizetype total = 0;
    for (const QString& l : lines)
        total += l.size() + 2;
    bytes.reserve(total);
    for (const QString& l : lines) {
        bytes += encodeCp1252(l);
        bytes += "\r\n";
    }
    try {
        xls::saveFile(path, [&](QIODevice& out) { return out.write(bytes) == bytes.size(); });
    } catch (const xls::FileSaveError& e) {
        throw LxError(QStringLiteral("Cannot write the file \"%1\": %2.").arg(QDir::toNativeSeparators(path), e.reason()));
    }
}

QString parseFailureText(const QString& wc, const QString& cable, int pair, const QString& item)
{
    return QStringLiteral("Unable to parse data item: \r\nWire Center: ") + wc + QStringLiteral("\r\nCable: ") + cable
           + QStringLiteral("\r\nPair: ") + QString::number(pair) + QStringLiteral("\r\nTest: ") + item;
}

}  // namespace lx
