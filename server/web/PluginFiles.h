#pragma once

#include "IRequestHandler.h"

namespace sim {

struct World;

/// GET /plugins/<library>.z: a plug-in library the service lists, compressed, as clients download it.
class PluginFiles : public IRequestHandler
{
public:
    explicit PluginFiles(World &world) : m_world(world) {}
    bool handle(const HttpRequest &request, HttpResponse &response) override;

private:
    World &m_world;
};

} // namespace sim
