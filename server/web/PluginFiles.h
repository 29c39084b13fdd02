#pragma once

#include "IRequestHandler.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <mutex>

namespace sim {

struct World;

/// GET /plugins/<library>.z: a plug-in library the service lists, compressed, as clients download it. A class
/// downloads the same library at once on its first start: it is compressed once per version of the list and
/// the library file, not per request.
class PluginFiles : public IRequestHandler
{
public:
    explicit PluginFiles(World &world) : m_world(world) {}
    bool handle(const HttpRequest &request, HttpResponse &response) override;

private:
    struct Compressed
    {
        QDateTime listModified;
        qint64 listSize = -1;
        QDateTime libraryModified;
        qint64 librarySize = -1;
        QByteArray bytes;
    };

    World &m_world;
    std::mutex m_mutex;
    QHash<QString, Compressed> m_cache; ///< by download name; only offered libraries
};

} // namespace sim
