#pragma once

#include "ServiceSoap.h"

#include <QString>

#include <functional>
#include <memory>
#include <utility>

/// Where a window's service proxies come from: GetServiceSoap for the current server, unless a test has
/// put a factory in its place (one that wraps or replaces the real proxy). Every service call of a pane
/// or dialog goes through its base's service(), which asks this.
class ServiceSource
{
public:
    /// A fresh proxy carrying `userName`'s header.
    using Factory = std::function<std::unique_ptr<NS_service::ServiceSoap>(const QString &userName)>;

    /// An empty factory restores GetServiceSoap.
    void setFactory(Factory factory) { m_factory = std::move(factory); }

    std::unique_ptr<NS_service::ServiceSoap> make(const QString &userName) const
    {
        return m_factory ? m_factory(userName) : NS_service::GetServiceSoap(userName);
    }

private:
    Factory m_factory;
};
