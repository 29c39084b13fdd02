/*
 * Keeps an INI document as a list of raw byte lines and edits that list in place. load and
 * setContent split bytes into lines, and content and save join them again with LF. findSection and
 * findKey locate a section and key by scanning those lines, and contains, value and setValue are
 * built on the two. Lines are decoded from UTF-8 only to read a name or value, so lines that are
 * never changed go back out byte for byte.
 */
#include "IniFile.h"

#include <QFile>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace Option {

namespace {

// The first line may carry a UTF-8 byte order mark; it is kept in the line but not part of any name.
QByteArray withoutBom(const QByteArray &line)
{
    // Checked on every line, not only the first; the three bytes are the UTF-8 byte order mark.
    return line.startsWith("\xEF\xBB\xBF") ? line.mid(3) : line;
}

bool isComment(const QByteArray &trimmed)
{
    // Only whole-line comments are known; a ';' after a value stays part of the value.
    return trimmed.startsWith(';') || trimmed.startsWith('#');
}

// The section name of a header line, or a null string when the line is no header.
QString sectionOf(const QByteArray &line)
{
    const QByteArray trimmed = withoutBom(line).trimmed();
    // A '[' with no ']' is no header and stays an ordinary line of the section it is in; text
    // after ']' is ignored, so "[a]b" names section "a".
    if (!trimmed.startsWith('[')) {
        return {};
    }
    const qsizetype close = trimmed.indexOf(']');
    if (close < 0) {
        return {};
    }
    // For "[ main ]", close is 7 and mid(1, 6) is " main ", which trims to "main".
    return QString::fromUtf8(trimmed.mid(1, close - 1).trimmed());
}

bool splitEntry(const QByteArray &line, QString *key, QString *value)
{
    const QByteArray trimmed = withoutBom(line).trimmed();
    if (trimmed.isEmpty() || isComment(trimmed)) {
        return false;
    }
    const qsizetype equals = trimmed.indexOf('=');
    // Lines with no '=' or an empty key, such as "=x", are not entries.
    if (equals <= 0) {
        return false;
    }
    *key = QString::fromUtf8(trimmed.left(equals).trimmed());
    // Callers that only test for the key pass null here.
    if (value) {
        *value = QString::fromUtf8(trimmed.mid(equals + 1).trimmed());
    }
    return true;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value is one line: line breaks inside it would split it into lines of their own.
QByteArray entryLine(const QString &key, const QString &value)
{
    QString flat = value;
    // For example "a\nb" is written as "a b".
    flat.replace(u'\r', u' ').replace(u'\n', u' ');
    return key.toUtf8() + '=' + flat.toUtf8();
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::load()
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Cleared so a failed reload does not leave the previous file's lines in place.
        m_lines.clear();
        return false;
    }
    setContent(file.readAll());
    return true;
}

bool IniFile::save() const
{
    // QSaveFile writes to a temporary file and only replaces the target on commit, which is why a
    // failure leaves the old file untouched.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray bytes = content();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void IniFile::setContent(const QByteArray &content)
{
    // "a\nb\n" splits into "a", "b", "", and the empty last piece is dropped; empty content splits
    // into a single empty piece that is dropped as well. Content with no final newline keeps its
    // last line, and content() adds the newline.
    m_lines = content.split('\n');
    if (content.isEmpty() || content.endsWith('\n')) {
        m_lines.removeLast();
    }
    for (QByteArray &line : m_lines) {
        // Only a CR at a line's end is removed; a CR inside a line stays.
        if (line.endsWith('\r')) {
            line.chop(1);
        }
    }
}

QByteArray IniFile::content() const
{
    QByteArray bytes;
    for (const QByteArray &line : m_lines) {
        bytes += line;
        bytes += '\n';
    }
    return bytes;
}

IniFile::Range IniFile::findSection(const QString &section) const
{
    Range range;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString name = sectionOf(m_lines.at(i));
        if (name.isNull()) {
            continue;
        }
        // The first header after the matched one ends the range, whatever its name; a later
        // section with the same name is never reached.
        if (range.header >= 0) {
            range.end = i;
            return range;
        }
        if (sameName(name, section)) {
            range.header = i;
        }
    }
    if (range.header >= 0) {
        // The matched section is the last one, so it runs to the end of the document.
        range.end = m_lines.size();
    }
    return range;
}

qsizetype IniFile::findKey(const Range &range, const QString &key, QString *value) const
{
    // *value is filled for every entry line scanned, matching or not, so callers must ignore it
    // when -1 is returned.
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        QString name;
        if (splitEntry(m_lines.at(i), &name, value) && sameName(name, key)) {
            return i;
        }
    }
    return -1;
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    const Range range = findSection(section);
    // A missing section means the key is missing too.
    return range.header >= 0 && findKey(range, key, nullptr) >= 0;
}

QString IniFile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Range range = findSection(section);
    if (range.header < 0) {
        return defaultValue;
    }
    QString found;
    return findKey(range, key, &found) >= 0 ? found : defaultValue;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    Range range = findSection(section);
    if (range.header < 0) {
        // The new header is appended and the range covers only that line, so the key goes right
        // after it.
        m_lines.append(QByteArray('[' + section.toUtf8() + ']'));
        range.header = m_lines.size() - 1;
        range.end = m_lines.size();
    }
    QString current;
    const qsizetype line = findKey(range, key, &current);
    if (line >= 0) {
        // An equal value leaves the line as it was, keeping its spacing, say "key = v".
        if (current != value) {
            // The line is rewritten with the caller's spelling of the key and no spaces around
            // '='.
            m_lines[line] = entryLine(key, value);
        }
        return;
    }
    // After the last non-blank line of the section, so blank lines before the next section stay there.
    qsizetype insertAt = range.end;
    // With lines "[a]", "x=1", "", "[b]", the range ends at 3; insertAt steps back to 2, so the
    // new key lands after "x=1" and the blank line stays before "[b]".
    while (insertAt > range.header + 1 && m_lines.at(insertAt - 1).trimmed().isEmpty()) {
        --insertAt;
    }
    m_lines.insert(insertAt, entryLine(key, value));
}

} // namespace Option
