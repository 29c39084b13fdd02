/*
 * Serves compressed plug-in libraries under /plugins/. Each compressed body is kept by download
 * name and recompressed only when the modification time or size of plugins.ini or of the library
 * file changes. The stamp check and any compression run under one mutex, so simultaneous first
 * downloads compress a library once.
 */
#include "PluginFiles.h"

#include "PluginCatalog.h"
#include "World.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace sim {

bool PluginFiles::handle(const HttpRequest &request, HttpResponse &response)
{
    const QString prefix = u"/plugins/"_s;
    if (!request.path.startsWith(prefix)) {
        return false;
    }
    if (request.method != u"GET"_s) {
        response.setText(u"Method Not Allowed"_s, 405);
        response.headers.append({u"Allow"_s, u"GET"_s});
        return true;
    }
    const QString downloadName = request.path.mid(prefix.size());
    const QDir folder(m_world.config.pluginDir);
    const QFileInfo list(folder.filePath(u"plugins.ini"_s));
    // A trailing ".z" is cut off to find the file whose stamp is compared: download name "x.z"
    // checks file "x", and a name without ".z" checks itself.
    const QFileInfo library(folder.filePath(downloadName.chopped(downloadName.endsWith(u".z"_s) ? 2 : 0)));
    std::lock_guard lock(m_mutex);
    auto cached = m_cache.find(downloadName);
    if (cached == m_cache.end() || cached->listModified != list.lastModified() || cached->listSize != list.size() ||
        cached->libraryModified != library.lastModified() || cached->librarySize != library.size()) {
        const std::optional<QByteArray> bytes = PluginCatalog::compressed(m_world.config.pluginDir, downloadName);
        if (!bytes) {
            // Dropping the entry when compression yields nothing keeps the cache to libraries
            // currently offered, and a library taken off the list stops being served.
            m_cache.remove(downloadName);
            response.setText(u"Not Found"_s, 404);
            return true;
        }
        cached = m_cache.insert(downloadName,
                                {list.lastModified(), list.size(), library.lastModified(), library.size(), *bytes});
    }
    response.status = 200;
    response.contentType = u"application/octet-stream"_s;
    response.body = cached->bytes.toStdString();
    return true;
}

} // namespace sim
