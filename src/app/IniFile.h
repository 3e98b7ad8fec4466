#pragma once
// A plain INI file that a person can read and edit:
//
//     [Reporter]
//     Left=598
//     Date Format=M/d/yyyy
//
// Keys may hold blanks and are written exactly as given. Section and key names match without
// regard to letter case. Every write goes to the file at once, keeping the other sections,
// keys, comments and blank lines as they were.

#include <QString>
#include <QStringList>

namespace lx::app {

class IniFile {
public:
    explicit IniFile(QString path);

    const QString& path() const { return m_path; }
    bool exists() const;

    // The value of a key, trimmed; def when the key (or the file) is missing.
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // A whole number in decimal (an optional sign and digits, blanks around allowed); def when
    // the key is missing or holds anything else.
    int readInteger(const QString& section, const QString& key, int def) const;
    // True for any whole number other than 0; def when the key is missing or not a number.
    bool readBool(const QString& section, const QString& key, bool def) const;

    // Writes one key into the file now, creating the file, section or key as needed. Throws
    // LxError naming the file when it cannot be written.
    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);

private:
    QStringList load() const;
    void save(const QStringList& lines) const;

    QString m_path;
};

}  // namespace lx::app
