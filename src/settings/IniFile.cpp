#include "settings/IniFile.h"

#include "core/Codec.h"
#include "core/Errors.h"
#include "core/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace lx::settings {
namespace {

const QByteArray kUtf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray kUtf16LEBom = QByteArrayLiteral("\xFF\xFE");
const QByteArray kUtf16BEBom = QByteArrayLiteral("\xFE\xFF");

QStringConverter::Encoding qtEncoding(IniFile::Encoding e)
{
    switch (e) {
    case IniFile::Encoding::Utf16LE: return QStringConverter::Utf16LE;
    case IniFile::Encoding::Utf16BE: return QStringConverter::Utf16BE;
    default: return QStringConverter::Utf8;
    }
}

// UTF-16 code units as they stand in the bytes, without checking surrogate pairs.
QString utf16Units(QByteArrayView bytes, IniFile::Encoding e)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    const bool le = e == IniFile::Encoding::Utf16LE;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto lo = uchar(bytes[2 * i + (le ? 0 : 1)]), hi = uchar(bytes[2 * i + (le ? 1 : 0)]);
        text[i] = QChar(char16_t(lo | (hi << 8)));
    }
    return text;
}

QByteArray encodeText(QStringView text, IniFile::Encoding e)
{
    if (e == IniFile::Encoding::Windows1252)
        return encodeCp1252(text);
    if (e == IniFile::Encoding::Utf16LE || e == IniFile::Encoding::Utf16BE) {
        QByteArray bytes(text.size() * 2, Qt::Uninitialized);
        const bool le = e == IniFile::Encoding::Utf16LE;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t u = text[i].unicode();
            bytes[2 * i + (le ? 0 : 1)] = char(u & 0xFF);
            bytes[2 * i + (le ? 1 : 0)] = char(u >> 8);
        }
        return bytes;
    }
    QStringEncoder enc(qtEncoding(e), QStringConverter::Flag::Stateless);
    QByteArray bytes = enc.encode(text);
    return bytes;
}

// The text of bytes in a Unicode encoding, or nothing when the bytes are not valid in it or
// would not come back the same (so no byte of the file is ever lost or changed).
std::optional<QString> decodeExactly(QByteArrayView bytes, IniFile::Encoding e)
{
    QStringDecoder dec(qtEncoding(e), QStringConverter::Flag::Stateless);
    QString text = dec.decode(bytes);
    if (dec.hasError() || encodeText(text, e) != bytes)
        return std::nullopt;
    return text;
}

bool isAscii(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (uchar(c) >= 0x80)
            return false;
    return true;
}

bool isSectionLine(QStringView line, QString* name = nullptr)
{
    const QStringView t = trimView(line);
    if (t.size() < 2 || t.front() != u'[')
        return false;
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return false;
    if (name)
        *name = trim(t.sliced(1, close - 1));
    return true;
}

// Splits "key=value"; false for comments and lines without "=". valueAt is where the value
// starts in the line, after the blanks that follow "=".
bool splitKey(QStringView line, QStringView* key, QStringView* value, qsizetype* valueAt = nullptr)
{
    const QStringView t = trimView(line);
    if (t.isEmpty() || t.front() == u';' || t.front() == u'#')
        return false;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    *key = trimView(line.first(eq));
    if (key->isEmpty())
        return false;
    *value = trimView(line.sliced(eq + 1));
    if (valueAt) {
        qsizetype at = eq + 1;
        while (at < line.size() && line[at].unicode() <= 32)
            ++at;
        *valueAt = at;
    }
    return true;
}

bool sameName(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::exists() const { return QFileInfo::exists(m_path); }

void IniFile::load() { m_doc = readFile(); }

IniFile::Document IniFile::readFile() const
{
    Document d;
    QFile f(m_path);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            throw LxError(QStringLiteral("Cannot read the settings file \"%1\". %2")
                              .arg(QDir::toNativeSeparators(m_path), f.errorString()));
        d.existed = true;
        d.read = f.readAll();
    }

    QByteArrayView body = d.read;
    std::optional<QString> text;
    if (body.startsWith(kUtf16LEBom) || body.startsWith(kUtf16BEBom)) {
        // A UTF-16 mark says what the file is. Its code units are kept as they are, so even a
        // damaged file (a lone surrogate, an odd last byte) comes back byte for byte, and a
        // file written back is read back the same way.
        d.encoding = body.startsWith(kUtf16LEBom) ? Encoding::Utf16LE : Encoding::Utf16BE;
        d.bom = body.first(2).toByteArray();
        const QByteArrayView units = body.sliced(2, (body.size() - 2) & ~qsizetype(1));
        d.tail = body.sliced(2 + units.size()).toByteArray();
        text = utf16Units(units, d.encoding);
    } else {
        if (body.startsWith(kUtf8Bom)) {
            d.bom = kUtf8Bom;
            body = body.sliced(3);
        }
        if ((text = decodeExactly(body, Encoding::Utf8)))
            d.encoding = Encoding::Utf8;
    }
    if (!text) {
        // Not valid in the encoding it claims or looks like: one character per byte. A UTF-8
        // mark stays in front; the bytes of a UTF-16 one are read as text like the rest.
        d.encoding = Encoding::Windows1252;
        text = decodeCp1252(body);
    }

    const QString& t = *text;
    qsizetype start = 0;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c != u'\r' && c != u'\n')
            continue;
        const qsizetype endLength = (c == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') ? 2 : 1;
        d.lines.push_back({t.sliced(start, i - start), t.sliced(i, endLength)});
        i += endLength - 1;
        start = i + 1;
    }
    if (start < t.size())
        d.lines.push_back({t.sliced(start), QString()});
    if (!d.lines.empty() && !d.lines.front().end.isEmpty())
        d.newLineEnd = d.lines.front().end;
    return d;
}

const IniFile::Document& IniFile::doc() const
{
    if (!m_doc)
        m_doc = readFile();
    return *m_doc;
}

IniFile::Document& IniFile::doc()
{
    if (!m_doc)
        load();
    return *m_doc;
}

IniFile::Encoding IniFile::encoding() const { return doc().encoding; }

bool IniFile::hasByteOrderMark() const { return !doc().bom.isEmpty(); }

qsizetype IniFile::findKey(const QString& section, const QString& key) const
{
    const std::vector<Line>& lines = doc().lines;
    QString current;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isSectionLine(lines[i].text, &current)) {
            inSection = sameName(current, section);
            continue;
        }
        QStringView k, v;
        if (inSection && splitKey(lines[i].text, &k, &v) && sameName(k, key))
            return qsizetype(i);
    }
    return -1;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const qsizetype at = findKey(section, key);
    if (at < 0)
        return def;
    QStringView k, v;
    splitKey(doc().lines[at].text, &k, &v);
    return v.toString();
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const QString text = readString(section, key, QString());
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    Document& d = doc();
    std::vector<Line>& lines = d.lines;
    if (const qsizetype at = findKey(section, key); at >= 0) {
        QStringView k, v;
        qsizetype valueAt = 0;
        splitKey(lines[at].text, &k, &v, &valueAt);
        if (v != value)  // the name as it was written, then the new value
            lines[at].text = lines[at].text.first(valueAt) + value;
        lines[at].program = true;
        return;
    }

    // After the last key of the first section of that name, or a new section at the end.
    qsizetype insertAt = -1;
    QString current;
    bool inSection = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (isSectionLine(lines[i].text, &current)) {
            if (inSection)
                break;
            inSection = sameName(current, section);
            if (inSection)
                insertAt = qsizetype(i) + 1;
            continue;
        }
        QStringView k, v;
        if (inSection && splitKey(lines[i].text, &k, &v))
            insertAt = qsizetype(i) + 1;
    }
    const Line entry{key + u'=' + value, d.newLineEnd, true};
    if (insertAt >= 0 && insertAt < qsizetype(lines.size())) {
        lines.insert(lines.begin() + insertAt, entry);
        return;
    }
    if (!lines.empty() && lines.back().end.isEmpty())
        lines.back().end = d.newLineEnd;  // the last line gets an end before anything follows it
    if (insertAt >= 0) {
        lines.push_back(entry);
        return;
    }
    if (!lines.empty() && !trimView(lines.back().text).isEmpty())
        lines.push_back({QString(), d.newLineEnd});
    lines.push_back({u'[' + section + u']', d.newLineEnd});
    lines.push_back(entry);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QByteArray IniFile::bytes() const
{
    const Document& d = doc();
    QString text;
    for (const Line& l : d.lines) {
        text += l.text;
        text += l.end;
    }
    QByteArray body = encodeText(text, d.encoding);
    if (d.encoding == Encoding::Windows1252 && !isAscii(body) && decodeExactly(body, Encoding::Utf8)) {
        // Read next time, these bytes would be UTF-8 and the program's values would change (a
        // value read as "\u00ef\u00bb\u00bf" would come back as one U+FEFF). UTF-8 cannot span a
        // line end, so every line is valid UTF-8 on its own: the program's lines go in UTF-8,
        // the rest keep their bytes, and the whole stays valid UTF-8.
        body.clear();
        for (const Line& l : d.lines) {
            body += encodeText(l.text, l.program ? Encoding::Utf8 : d.encoding);
            body += encodeText(l.end, d.encoding);
        }
    }
    return d.bom + body + d.tail;
}

bool IniFile::modified() const
{
    const Document& d = doc();
    return !d.existed || bytes() != d.read;
}

void IniFile::save()
{
    if (!modified())
        return;
    const QByteArray out = bytes();
    QSaveFile f(m_path);
    // No direct-write fallback: writing over the old file in place could leave it half written.
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
        throw LxError(QStringLiteral("Cannot write the settings file \"%1\". %2")
                          .arg(QDir::toNativeSeparators(m_path), f.errorString()));
    Document& d = doc();
    d.existed = true;
    d.read = out;
}

}  // namespace lx::settings
