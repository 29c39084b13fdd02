#pragma once

#include "Quote.h"
#include "ServiceRecords.h"

namespace sim {

/// A market quote in the service's record and text forms.
class QuoteRecords
{
public:
    static NS_service::STRUCTExV3 toRecord(const Quote &quote);
    /// One line of comma-separated fields: code, name, market, previous close, open, high, low, last, volume,
    /// amount, five bid prices, five bid volumes, five ask prices, five ask volumes, time.
    static QString toText(const Quote &quote);
    /// The record of a text made by toText(); nullopt when the text is not one.
    static std::optional<NS_service::STRUCTExV3> fromText(const QString &text);
};

} // namespace sim
