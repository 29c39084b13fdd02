#pragma once

#include "IRequestHandler.h"
#include "ServerConfig.h"

#include <memory>

namespace sim {

/// Wraps one handler of the front. Every answer it gives forbids being shown inside another site's frame,
/// the addresses it hands out follow the host the request came in on where the deployment wants that, and
/// an exception becomes a plain error page: its text (SQL, file paths) goes to the request log only.
class PageGuard : public IRequestHandler
{
public:
    PageGuard(const ServerConfig &config, std::unique_ptr<IRequestHandler> inner)
        : m_config(config), m_inner(std::move(inner))
    {}

    bool handle(const HttpRequest &request, HttpResponse &response) override;

private:
    const ServerConfig &m_config;
    std::unique_ptr<IRequestHandler> m_inner;
};

} // namespace sim
