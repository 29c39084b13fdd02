/*
 * Reads a folder's plugins.ini into plug-in entries and serves a listed library as a bare zlib
 * stream. Every call reads the list again, so edits take effect without a restart.
 */
#include "PluginCatalog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

// The libraries the largest plug-in download carries; clients refuse more.
constexpr qint64 MaxLibraryBytes = 48 * 1024 * 1024;

bool isPlainName(const QString &name)
{
    // A name has 1 to 62 characters and starts with a letter or digit. It has no slashes and no
    // leading dot, so it cannot reach outside the folder or be "." or "..".
    static const QRegularExpression pattern(u"\\A[A-Za-z0-9][A-Za-z0-9._-]{0,61}\\z"_s);
    return pattern.match(name).hasMatch();
}

} // namespace

QList<PluginCatalog::Plugin> PluginCatalog::read(const QString &folder)
{
    QList<Plugin> plugins;
    const QString list = QDir(folder).filePath(u"plugins.ini"_s);
    if (folder.isEmpty() || !QFileInfo(list).isFile()) {
        return plugins;
    }
    QSettings settings(list, QSettings::IniFormat);
    for (const QString &group : settings.childGroups()) {
        settings.beginGroup(group);
        // A missing version reads as 0.
        Plugin plugin{settings.value(u"library"_s).toString().trimmed(), settings.value(u"clsd"_s).toString().trimmed(),
                      settings.value(u"version"_s).toInt()};
        settings.endGroup();
        // Entries that lack a plain library name, a clsd or the library file itself are dropped
        // silently.
        if (isPlainName(plugin.library) && !plugin.clsd.isEmpty() &&
            QFileInfo(QDir(folder).filePath(plugin.library)).isFile()) {
            plugins.append(plugin);
        }
    }
    return plugins;
}

std::optional<PluginCatalog::Plugin> PluginCatalog::find(const QString &folder, const QString &clsd)
{
    // The first entry with that clsd, in file order, wins.
    for (const Plugin &plugin : read(folder)) {
        if (plugin.clsd == clsd) {
            return plugin;
        }
    }
    return std::nullopt;
}

QString PluginCatalog::downloadPath(const QString &library)
{
    return u"/plugins/"_s + library + u".z"_s;
}

std::optional<QByteArray> PluginCatalog::compressed(const QString &folder, const QString &downloadName)
{
    for (const Plugin &plugin : read(folder)) {
        if (plugin.library + u".z"_s != downloadName) {
            continue;
        }
        QFile file(QDir(folder).filePath(plugin.library));
        // The size cap is checked before reading, so an oversized library is refused without being
        // loaded.
        if (file.size() > MaxLibraryBytes || !file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        // qCompress puts the length in front of the zlib stream; clients read the bare stream.
        return qCompress(file.readAll(), 9).mid(4);
    }
    return std::nullopt;
}

} // namespace sim
