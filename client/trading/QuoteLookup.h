#pragma once

#include "ServiceSoap.h"

#include <QString>

#include <optional>

/// The quote step of the order panes, run inside their DoBackWork: fetch the quote of the held code,
/// judge it, and apply the pane's market-state checks.
namespace QuoteLookup {

/// Which market states refuse trading after the lookup, in the order they are checked.
enum class MarketChecks
{
    /// No checks.
    None,
    /// Suspended, then limit-up (real-time buy).
    SuspendedOrLimitUp,
    /// Suspended (pre-order buy).
    Suspended,
    /// Suspended, then limit-down (the sell panes and order cancel).
    SuspendedOrLimitDown,
    /// Suspended, judged on whatever quote is held, also when the lookup failed and the earlier quote is
    /// still held (short sell, close short).
    HeldSuspended,
};

struct Outcome
{
    bool ok = false;
    QString text;
};

/// Calls getHangQing_v3(label) and replaces `held` with the answer. A transport failure keeps the earlier
/// quote and answers the network-failure text; no quote or any other failure answers
/// "个股没有实时数据或代码错误". Success answers "获取个股实时行情完成。" unless a check refuses.
Outcome lookUp(NS_service::ServiceSoap &service, const QString &label, std::optional<NS_service::STRUCTExV3> &held,
               MarketChecks checks);

/// The market-state checks alone, applied to the outcome of a lookup.
Outcome applyChecks(const Outcome &lookup, const std::optional<NS_service::STRUCTExV3> &held, MarketChecks checks);

} // namespace QuoteLookup
