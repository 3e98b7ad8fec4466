#include "parsing/ResultLines.h"

#include "core/Codec.h"
#include "core/Errors.h"
#include "core/Text.h"

#include <QDir>
#include <QFile>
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

QStringList ReadLogFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw LxError(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw LxError(QStringLiteral("Cannot read file \"%1\". %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    return SplitTextLines(DecodeTextFile(bytes));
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
