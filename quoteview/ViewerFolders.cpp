/*
 * Derives the plugins and localStorage paths from the program folder and creates those folders.
 * prepare makes plugins, writes the offline page from the program's resource when that file cannot
 * be opened, then makes localStorage; only the first two steps can produce a user message.
 */
#include "ViewerFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

QString joined(const QString &folder, const QString &name)
{
    return QDir(folder).filePath(name);
}

bool ensureFolder(const QString &path)
{
    // True when the path is already a folder; QDir::mkdir makes only the last level, so a missing
    // parent makes this fail.
    return QFileInfo(path).isDir() || QDir().mkdir(path);
}

} // namespace

ViewerFolders::ViewerFolders(const QString &programFolder) : m_folder(programFolder) {}

QString ViewerFolders::pluginsPath() const
{
    return joined(m_folder, u"plugins"_s);
}

QString ViewerFolders::storagePath() const
{
    return joined(m_folder, u"localStorage"_s);
}

QString ViewerFolders::offlinePagePath() const
{
    return joined(pluginsPath(), u"offline.html"_s);
}

bool ViewerFolders::storageReady() const
{
    return QFileInfo(storagePath()).isDir();
}

QString ViewerFolders::prepare() const
{
    QString message;
    if (QFileInfo(pluginsPath()).isDir()) {
        // An existing page is kept, whatever it holds; only one that cannot be read is written again.
        QFile existing(offlinePagePath());
        if (!existing.open(QIODevice::ReadOnly) && !writeOfflinePage(offlinePagePath())) {
            message = u"不能创建行情插件。"_s;
        }
    } else if (!QDir().mkdir(pluginsPath())) {
        message = u"不能创建行情插件存放路径。"_s;
    } else if (!writeOfflinePage(offlinePagePath())) {
        message = u"不能创建行情插件。"_s;
    }
    // The page still works without stored data; the profile then keeps nothing on disk.
    ensureFolder(storagePath());
    return message;
}

QByteArray ViewerFolders::offlinePageBytes()
{
    QFile resource(u":/quoteview/offline.html"_s);
    // Empty when the resource cannot be opened; writeOfflinePage then reports failure rather than
    // writing an empty page.
    return resource.open(QIODevice::ReadOnly) ? resource.readAll() : QByteArray();
}

bool ViewerFolders::writeOfflinePage(const QString &path)
{
    const QByteArray bytes = offlinePageBytes();
    if (bytes.isEmpty()) {
        return false;
    }
    // QSaveFile writes to a temporary file and only commit replaces the target, so cancelWriting
    // leaves any old file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
