#include "PluginFiles.h"

#include "PluginCatalog.h"
#include "World.h"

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
    const std::optional<QByteArray> bytes =
        PluginCatalog::compressed(m_world.config.pluginDir, request.path.mid(prefix.size()));
    if (!bytes) {
        response.setText(u"Not Found"_s, 404);
        return true;
    }
    response.status = 200;
    response.contentType = u"application/octet-stream"_s;
    response.body = bytes->toStdString();
    return true;
}

} // namespace sim
