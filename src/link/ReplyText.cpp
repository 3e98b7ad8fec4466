/*
 * Turns the raw bytes of a test set reply into the lines its handlers read. prepareReply() cuts
 * the bytes at the byte 0 that textEndingByteZero() finds, decodes and cleans them in one pass,
 * and hands the text to splitReplyLines(). ignoredAfterByteZero() measures what that cut left out.
 */
#include "link/ReplyText.h"

#include "core/Codec.h"

namespace lx {

QStringList splitReplyLines(QStringView text)
{
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    // A doubled quote inside quoted text yields one quote: "a""b" gives a"b.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != u'\n')
                ++i;
            item = text.sliced(start, i - start).toString();
        }
        lines.append(std::move(item));
        if (i < n && text[i] == u'\n') {
            ++i;
            if (i == n)
                lines.append(QString());  // a line feed at the very end gives a last, empty line
        }
    }
    return lines;
}

qsizetype textEndingByteZero(QByteArrayView reply)
{
    const qsizetype firstLineEnd = reply.indexOf('\n');
    // The search starts at the first line feed, so a byte 0 before it is passed over: in
    // "a\0b\ncd$" it starts at 3 and finds none.
    return reply.indexOf('\0', firstLineEnd < 0 ? 0 : firstLineEnd);
}

qsizetype ignoredAfterByteZero(QByteArrayView reply)
{
    const qsizetype nul = textEndingByteZero(reply);
    if (nul < 0)
        return 0;
    QByteArrayView tail = reply.sliced(nul + 1);
    if (tail.endsWith('$'))
        tail.chop(1);
    // Any non-zero byte makes the whole tail count, zeros included: "x\n\0\0y$" leaves the tail
    // "\0y", so 2.
    for (const char b : tail)
        if (b != '\0')
            return tail.size();
    return 0;
}

QStringList prepareReply(QByteArrayView reply)
{
    if (const qsizetype nul = textEndingByteZero(reply); nul >= 0)
        reply = reply.first(nul);
    // One pass: decode, drop carriage returns and the bytes 0 left in the first line, and turn
    // "[ " into "[" (left to right, so "[  " keeps one blank, as a replace-all would).
    QString text(reply.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(text.data());
    char16_t* const start = dst;
    bool afterBracket = false;
    for (const char b : reply) {
        if (b == '\r' || b == '\0')
            continue;
        if (b == ' ' && afterBracket) {
            afterBracket = false;
            continue;
        }
        afterBracket = b == '[';
        *dst++ = cp1252Char(static_cast<unsigned char>(b));
    }
    text.truncate(dst - start);
    return splitReplyLines(text);
}

}  // namespace lx
