#pragma once

#include "ServiceSoap.h"

#include <functional>
#include <memory>
#include <optional>

/// The service's terms for viewing experts (whether it charges, the price in coins, the free views, how
/// long an opened account stays open). The experts and rankings panes both ask for them, and any failure
/// means the same to both: no terms.
class ViewingTerms
{
public:
    using Terms = NS_service::JiaoYiShiJianInfo_GaoShou20090502;

    /// The terms from a fresh proxy of `service`; nullopt when the service has none or cannot be asked.
    static std::optional<Terms> fetch(const std::function<std::unique_ptr<NS_service::ServiceSoap>()> &service);
};
