/*
 * Writes and deletes the desktop-session autostart file that starts the client at login. install
 * builds the file text with execValue. execValue first quotes the program path as a command
 * argument, then escapes the result by the rules for desktop-entry string values.
 */
#include "AutoStartEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace Option {

namespace {
const QString kEntryName = u"明沼模拟炒股软件"_s;
} // namespace

QString AutoStartEntry::filePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/autostart/"_s + kEntryName +
           u".desktop"_s;
}

QString AutoStartEntry::execValue(const QString &program)
{
    static const QString reserved = u" \t\n\"'\\><~|&;$*?#()`"_s;
    // An empty path, or one with any reserved character, is quoted. Example: a\b has a backslash,
    // so it becomes "a\\b" here and "a\\\\b" after the second pass. /opt/app/100% needs no quotes
    // and ends as /opt/app/100%%.
    bool quote = program.isEmpty();
    for (QChar c : program) {
        quote = quote || reserved.contains(c);
    }
    QString argument;
    if (quote) {
        argument += u'"';
        for (QChar c : program) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
                argument += u'\\';
            }
            argument += c;
        }
        argument += u'"';
    } else {
        argument = program;
    }
    // Then the rules of every string value, and '%' is a field code unless doubled.
    QString value;
    for (QChar c : argument) {
        if (c == u'\\') {
            value += u"\\\\"_s;
        } else if (c == u'\n') {
            value += u"\\n"_s;
        } else if (c == u'\t') {
            value += u"\\t"_s;
        } else if (c == u'\r') {
            value += u"\\r"_s;
        } else if (c == u'%') {
            value += u"%%"_s;
        } else {
            value += c;
        }
    }
    return value;
}

bool AutoStartEntry::install(const QString &program)
{
    const QString path = filePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        return false;
    }
    const QString text = u"[Desktop Entry]\nType=Application\nName="_s + kEntryName + u"\nExec="_s +
                         execValue(program) + u"\nX-GNOME-Autostart-enabled=true\n"_s;
    // QSaveFile writes beside the target and replaces it only on commit, so a failed write leaves
    // any earlier entry untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool AutoStartEntry::remove()
{
    const QString path = filePath();
    // True when the file was deleted or was already absent; false only if it still exists.
    return QFile::remove(path) || !QFileInfo::exists(path);
}

} // namespace Option
