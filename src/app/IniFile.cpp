/*
 * Reads and rewrites an INI file as a list of text lines. Each read loads and scans the whole file
 * from the top. Each write loads it, changes or adds one line, and saves every line back. The
 * helpers below decide which lines are section headers and which are key lines; lines of neither
 * kind pass through untouched. save encodes the text so that the next load decodes it to the same
 * characters.
 */
#include "app/IniFile.h"

#include "core/Codec.h"
#include "core/Errors.h"
#include "core/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace lx::app {
namespace {

// A line is a header when, once trimmed, it starts with "[" and holds a "]" somewhere. The name is
// the trimmed text between them, and anything after the "]" is ignored, so "[ Reporter ] x" names
// "Reporter". A lone "[" is too short to count.
bool IsSectionLine(QStringView line, QString* name = nullptr)
{
    const QStringView t = TrimView(line);
    if (t.size() < 2 || t.front() != u'[')
        return false;
    const qsizetype close = t.indexOf(u']');
    if (close < 0)
        return false;
    if (name)
        *name = Trim(t.sliced(1, close - 1));
    return true;
}

// Splits "key=value"; false for comments and lines without "=".
bool SplitKey(QStringView line, QStringView* key, QStringView* value)
{
    const QStringView t = TrimView(line);
    if (t.isEmpty() || t.front() == u';' || t.front() == u'#')
        return false;
    const qsizetype eq = t.indexOf(u'=');
    // eq <= 0 also rejects a line that starts with "=", so a key is never empty. Only the first
    // "=" splits the line, so "a=b=c" gives key "a" and value "b=c".
    if (eq <= 0)
        return false;
    *key = TrimView(t.first(eq));
    *value = TrimView(t.sliced(eq + 1));
    return true;
}

bool Same(QStringView a, QStringView b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::exists() const { return QFileInfo::exists(m_path); }

QStringList IniFile::load() const
{
    QFile f(m_path);
    // A file that cannot be opened reads as no lines. Every read then returns its default, and a
    // write starts from an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return SplitTextLines(DecodeTextFile(f.readAll()));
}

void IniFile::save(const QStringList& lines) const
{
    // Written so that load() reads back the same text: Windows-1252 (as a file without a
    // byte-order mark is read) when every character has a byte there, else UTF-8 with its mark.
    QString text;
    for (const QString& l : lines) {
        text += l;
        text += u"\r\n";
    }
    QByteArray bytes = EncodeCp1252(text);
    if (DecodeCp1252(bytes) != text)
        bytes = "\xEF\xBB\xBF" + text.toUtf8();
    // QSaveFile writes to a temporary file and replaces the old file only on commit, so a failed
    // write leaves the previous settings in place. The direct-write fallback lets it write in
    // place where no temporary file can be made beside the target.
    QSaveFile f(m_path);
    f.setDirectWriteFallback(true);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw LxError(QStringLiteral("Cannot write the settings file \"%1\". %2")
                          .arg(QDir::toNativeSeparators(m_path), f.errorString()));
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    QString current;
    // inSection follows the most recent header, so a section that appears again later is searched
    // again. The first matching key wins. Keys above the first header belong to no section.
    bool inSection = false;
    for (const QString& line : load()) {
        if (IsSectionLine(line, &current)) {
            inSection = Same(current, section);
            continue;
        }
        QStringView k, v;
        if (inSection && SplitKey(line, &k, &v) && Same(k, key))
            return v.toString();
    }
    return def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    // A missing key comes back as an empty string, which toInt rejects, so def is returned.
    const QString text = readString(section, key, QString());
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? v : def;
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    // def travels as 1 or 0, so a missing or non-numeric key yields def unchanged, while "2" or
    // "-1" read as true.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    QStringList lines = load();
    const QString entry = key + u'=' + value;
    qsizetype sectionAt = -1;
    // Only the first header that matches is edited, because the scan stops at the next header
    // after it. For the lines [A], x=1, a blank line and [B], a new key y gets insertAt 2: it goes
    // above the blank line, which stays at the end of the section.
    qsizetype insertAt = -1;  // after the section's last key
    QString current;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (IsSectionLine(lines[i], &current)) {
            if (sectionAt >= 0)
                break;  // the section ended without the key
            if (Same(current, section)) {
                sectionAt = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (sectionAt < 0)
            continue;
        QStringView k, v;
        if (SplitKey(lines[i], &k, &v)) {
            if (Same(k, key)) {
                // Only the first matching line is replaced, with the key spelled as now given.
                lines[i] = entry;
                save(lines);
                return;
            }
            insertAt = i + 1;
        }
    }
    if (sectionAt < 0) {
        // A missing section is appended at the end, after a blank separator line, unless the file
        // is empty or already ends in a blank line.
        if (!lines.isEmpty() && !TrimView(lines.constLast()).isEmpty())
            lines.append(QString());
        lines.append(u'[' + section + u']');
        lines.append(entry);
    } else {
        lines.insert(insertAt, entry);
    }
    save(lines);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

}  // namespace lx::app
