#include "link/ReplyText.h"

#include "core/Codec.h"

namespace lx {

QStringList SplitReplyLines(QStringView text)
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

QStringList PrepareReply(QByteArrayView reply)
{
    if (const qsizetype nul = reply.indexOf('\0'); nul >= 0)
        reply = reply.first(nul);
    QString text = DecodeCp1252(reply);
    text.remove(u'\r');
    text.replace(QStringLiteral("[ "), QStringLiteral("["));
    return SplitReplyLines(text);
}

}  // namespace lx
