/*
 * Asks a fresh service proxy for the expert-viewing terms, turning transport errors and service
 * faults into nullopt.
 */
#include "ViewingTerms.h"

#include "ServiceErrors.h"

std::optional<ViewingTerms::Terms>
ViewingTerms::fetch(const std::function<std::unique_ptr<NS_service::ServiceSoap>()> &service)
{
    try {
        return service()->getJiaoYiShiJianInfo_GaoShou20090502();
    } catch (const NS_service::TransportError &) {
    } catch (const NS_service::ServiceFault &) {
    }
    return std::nullopt;
}
