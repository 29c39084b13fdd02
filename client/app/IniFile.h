#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace Option {

/// A small INI reader and writer that changes only the lines it is asked to change: every other line
/// (other sections, comments, unknown keys, even lines that are not valid text) is written back as read.
/// Section and key names match without regard to ASCII case; the first of duplicate sections or keys wins.
/// Text is UTF-8; CRLF and LF are read, LF is written.
class IniFile
{
public:
    explicit IniFile(QString path);

    const QString &path() const { return m_path; }

    /// Reads the file. A missing or unreadable file gives an empty document and false.
    bool load();
    /// Writes the document atomically; false when it could not be written (the old file is then unchanged).
    bool save() const;

    void setContent(const QByteArray &content);
    QByteArray content() const;

    bool contains(const QString &section, const QString &key) const;
    /// The value of the key (surrounding blanks removed), or defaultValue when the key is missing.
    QString value(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    /// Replaces the first matching key line, or adds the key after the section's last entry; a missing
    /// section is added at the end. A line that already holds this value is left as it is.
    void setValue(const QString &section, const QString &key, const QString &value);

private:
    struct Range
    {
        qsizetype header = -1; // the section's header line
        qsizetype end = -1;    // one past the section's last line
    };

    Range findSection(const QString &section) const;
    qsizetype findKey(const Range &range, const QString &key, QString *value) const;

    QString m_path;
    QList<QByteArray> m_lines; // without line ends
};

} // namespace Option
