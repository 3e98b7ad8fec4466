#pragma once
// A plain INI file that a person can read and edit:
//
//     ; written by hand
//     [Reporter]
//     Left=598
//     Date Format=M/d/yyyy
//
// The file is read once, edited in memory and written back once, whole, by save(). Keys may
// hold blanks and are written exactly as given; section and key names match without regard to
// letter case. Every line the program does not change goes back byte for byte: comments, other
// sections, unknown keys, blank lines, their order, each line's own line end, and the text
// encoding the file came in (see Encoding).

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace lx::settings {

class IniFile {
public:
    // How the file's bytes are text. A file with a UTF-8 byte-order mark, or whose bytes are
    // valid UTF-8 (plain ASCII is), is UTF-8; a UTF-16 byte-order mark gives UTF-16, whatever
    // follows it (its code units are taken as they are, a lone surrogate or an odd last byte
    // included); anything else is Windows-1252, one byte per character. Either way every byte
    // comes back as it was. A new file is UTF-8 without a byte-order mark, with CR LF line
    // ends.
    enum class Encoding { Utf8, Utf16LE, Utf16BE, Windows1252 };

    // Names the file; nothing is read until the first read, write or load().
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }
    // Whether the file is on disk now.
    bool exists() const;

    // Reads the file into memory. A missing file reads as empty. Throws LxError naming the file
    // when it is there but cannot be read; nothing is then written to it by save().
    void load();
    Encoding encoding() const;
    bool hasByteOrderMark() const;

    // The value of a key, trimmed; def when the key (or the file) is missing. The first key of
    // that name in any section of that name counts.
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // A whole number in decimal (an optional sign and digits, blanks around allowed); def when
    // the key is missing or holds anything else.
    int readInteger(const QString& section, const QString& key, int def) const;
    // True for any whole number other than 0; def when the key is missing or not a number.
    bool readBool(const QString& section, const QString& key, bool def) const;

    // Sets a key in memory: an existing key keeps its place and the spelling of its name; a new
    // key follows the last key of its section; a new section goes at the end of the file. In a
    // Windows-1252 file a character that code page lacks is written as "?". When the bytes of
    // a Windows-1252 file would read as UTF-8 once written (the only byte that was not UTF-8
    // sat in a value the program replaced), the program's own key lines are written in UTF-8,
    // so that the next start reads the values that were written; every other line keeps its
    // bytes.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

    // Whether save() has something to write: the text differs from what was read, or the file
    // was missing.
    bool modified() const;
    // The whole file as it would be written now.
    QByteArray bytes() const;

    // Writes the file when modified(): into a temporary file in the same folder, then renamed
    // over the old one, so a failed write leaves the old file as it was. Throws LxError naming
    // the file and the system's reason when it cannot be written.
    void save();

private:
    struct Line {
        QString text;
        QString end;  // "\r\n", "\n", "\r", or empty on a last line without one
        bool program = false;  // a key line the program wrote (changed or not)
    };
    // The file as text, read once.
    struct Document {
        bool existed = false;
        Encoding encoding = Encoding::Utf8;
        QByteArray bom;                 // the byte-order mark the file began with
        QByteArray tail;                // a UTF-16 file's odd last byte, kept as it was
        QString newLineEnd = QStringLiteral("\r\n");  // for added lines: the file's first line end
        std::vector<Line> lines;
        QByteArray read;                // the bytes as read, to tell whether anything changed
    };

    Document readFile() const;
    const Document& doc() const;
    Document& doc();
    // The index of the first key line of that name in a section of that name, or -1.
    qsizetype findKey(const QString& section, const QString& key) const;

    QString m_path;
    mutable std::optional<Document> m_doc;  // empty until the first use
};

}  // namespace lx::settings
