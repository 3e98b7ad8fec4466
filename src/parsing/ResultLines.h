#pragma once
// Result lines: the form in which the test set reports each measurement item, and in which
// the results log keeps them. A cleaned line holds six fields separated by commas:
//
//     WC:CO12 Ca:0070 Pr:100, 11/5/2015, 8:08:44 AM, POTS Manual, , Test Set: LX2E
//     |info                 | |date     | |time     | |test name | |fail| |measurement
//
// The test name stands on the first line of a test only; the failure mark is "*" on a
// failed measurement.

#include <QFile>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>

namespace lx {

// Cleans the lines of a result dump: drops the lines whose trimmed length is under 10, then
// removes every comma, turns every tab into ", ", and keeps the lines that are not blank.
QStringList cleanResultLines(const QStringList& replyLines);

// Splits s at sep into at most maxFields views (each trimmed) and returns how many items the
// strict split gives (which may exceed maxFields; the views beyond it are not filled).
int splitTrimmedFields(QStringView s, QChar sep, QStringView* out, int maxFields);

// Reads a results log as "Open Log" does, one line at a time, holding only a chunk of the file
// and the line at hand: a byte-order mark selects UTF-8 or UTF-16, otherwise the text is
// Windows-1252; lines end at CR, LF or CR LF, and a line break at the very end adds no empty
// line. The lines are those of splitTextLines(decodeTextFile(whole file)).
class LogLineReader {
public:
    // A results log is a few hundred kilobytes; this is far beyond any the test set writes.
    static constexpr qint64 kMaxLogBytes = 128 * 1024 * 1024;

    // Opens the file. Refuses, before opening it, what is not a regular file (a folder, a
    // device, a pipe or a socket, which would never end or never open) and a file larger than
    // kMaxLogBytes; a symbolic link to a regular file is read. Throws LxError naming the file.
    explicit LogLineReader(const QString& path);
    ~LogLineReader();
    LogLineReader(const LogLineReader&) = delete;
    LogLineReader& operator=(const LogLineReader&) = delete;

    // The next line, without its line end; false after the last. The view stays valid until
    // the next call. Throws LxError naming the file when it cannot be read.
    bool next(QStringView& line);

    // The file's size in bytes.
    qint64 size() const { return m_file.size(); }

private:
    void fill();

    QString m_path;
    QFile m_file;
    QByteArray m_chunk;
    qint64 m_read = 0;
    enum class Encoding { Unknown, Cp1252, Utf8, Utf16LE, Utf16BE } m_encoding = Encoding::Unknown;
    QByteArray m_raw;          // UTF-8 or UTF-16 bytes read and not yet decoded
    bool m_rawLead = false;    // m_raw starts with the line end of the piece decoded before
    char16_t* textRoom(qsizetype n);  // space for n more characters at m_end

    std::unique_ptr<char16_t[]> m_text;  // decoded text from the current line on, up to m_end
    qsizetype m_capacity = 0;
    qsizetype m_end = 0;
    qsizetype m_pos = 0;       // where the current line starts in m_text
    qsizetype m_scanned = 0;   // how far m_text was searched for a line end
    bool m_atEnd = false;      // the whole file is in m_text
    bool m_skipLf = false;     // the last line ended with CR: a LF right after belongs to it
};

// Writes lines as Windows-1252 text, each followed by CR LF, replacing the file. Throws
// LxError naming the file when it cannot be written.
void writeLinesFile(const QString& path, const QStringList& lines);

// The parse-failure report of the test parsers, five lines.
QString parseFailureText(const QString& wc, const QString& cable, int pair, const QString& item);

}  // namespace lx
