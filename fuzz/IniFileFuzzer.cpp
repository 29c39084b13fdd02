// Reads any bytes as the client's settings file and writes the client's settings into it. A file read and written
// untouched comes back as it was read, values not set keep their values, and every value set reads back as set
// (one line, without the blanks around it), also after the file is read again.

#include "IniFile.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const char *what, const QByteArray &content, const QString &detail = {})
{
    std::fprintf(stderr, "%s: %s\n--- file\n%s\n", what, detail.toUtf8().constData(), content.constData());
    std::abort();
}

/// The content as it is written back untouched: LF line ends, the last line ended.
QByteArray normalised(const QByteArray &bytes)
{
    QByteArray out;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            end = bytes.size();
        }
        QByteArray line = bytes.mid(start, end - start);
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        out += line + '\n';
        start = end + 1;
    }
    return out;
}

/// What reading gives back for a value that was set: line breaks become blanks, outer blanks go.
QString readBack(const QString &value)
{
    QString flat = value;
    flat.replace(u'\r', u' ').replace(u'\n', u' ');
    return QString::fromUtf8(flat.toUtf8().trimmed());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    Option::IniFile file(u"gp.ini"_s);
    file.setContent(bytes);
    if (file.content() != normalised(bytes)) {
        fail("content changed without a change", bytes);
    }

    // The keys the client keeps, in its section and in another one; the values set come from the input's own
    // lines, so they hold whatever the file held.
    const QList<QString> sections = {u"Settings"_s, u"Other"_s};
    const QList<QString> keys = {u"skin"_s, u"exepath"_s, u"hook_key"_s, u"saveUser"_s, u"LoginLogoPic"_s};
    const QList<QString> untouchedKeys = {u"version"_s, u"exekeyword"_s, u"hook_ctrl"_s};
    QList<QString> untouched;
    for (const QString &section : sections) {
        for (const QString &key : untouchedKeys) {
            untouched.append(file.value(section, key, u"(missing)"_s));
        }
    }

    const QList<QByteArray> lines = bytes.split('\n');
    QList<std::tuple<QString, QString, QString>> set;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QString &section = sections.at(i % sections.size());
        const QString value = QString::fromUtf8(lines.at(i % lines.size()));
        file.setValue(section, keys.at(i), value);
        set.append({section, keys.at(i), readBack(value)});
    }

    Option::IniFile reread(u"gp.ini"_s);
    reread.setContent(file.content());
    for (const auto &[section, key, expected] : set) {
        if (!file.contains(section, key) || file.value(section, key) != expected) {
            fail("a value set does not read back", file.content(), section + u'/' + key + u" = " + expected);
        }
        if (reread.value(section, key, u"(missing)"_s) != expected) {
            fail("a value set does not read back after reading the file again", file.content(),
                 section + u'/' + key + u" = " + expected);
        }
    }
    qsizetype next = 0;
    for (const QString &section : sections) {
        for (const QString &key : untouchedKeys) {
            if (reread.value(section, key, u"(missing)"_s) != untouched.at(next++)) {
                fail("a value not set changed", file.content(), section + u'/' + key);
            }
        }
    }
    return 0;
}
