#pragma once

// The front's handler interface; the engine does not link the front, it only implements the interface.
#include "IRequestHandler.h"
#include "PageSnapshot.h"
#include "Quote.h"
#include "SessionTime.h"
#include "World.h"

#include <vector>

namespace sim {

/// The site's teaching, data and software pages that the client's welcome page links to. The teaching
/// pages describe the rules this server applies (with its own fee rates), the data pages rank the
/// simulated market at the clock's current moment, so every figure on them is one a client would also
/// get from the service. A moment without quotes gives a "暂无数据" section, never an error.
class MarketPages : public IRequestHandler
{
public:
    explicit MarketPages(World &world) : m_world(world) {}

    bool handle(const HttpRequest &request, HttpResponse &response) override;

private:
    /// The market at one moment: every quote, and the ones that have traded today and are not suspended.
    struct Snapshot
    {
        QDateTime at;
        SessionTime::Position position;
        std::vector<Quote> all;
        std::vector<Quote> traded;
    };

    Snapshot snapshot() const;
    /// Closes of up to 20 trading days ending with the snapshot's day (today's close is the last price).
    std::vector<qint64> recentCloses(const Snapshot &market, const QString &code) const;

    QString basics() const;
    QString tips() const;
    QString technicalAnalysis() const;
    QString moneyFlow() const;
    QString potential() const;
    QString gainers() const;
    QString ranges() const;
    QString activeStocks() const;
    QString software() const;

    World &m_world;
    PageSnapshot m_snapshot{m_world};
};

} // namespace sim
