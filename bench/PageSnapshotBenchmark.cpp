// The quotes overview a viewer polls: computed afresh for a market step, and served from the step's snapshot
// to every later poller.
#include "Database.h"
#include "Market.h"
#include "MarketClock.h"
#include "QuotePages.h"
#include "Schema.h"
#include "Universe.h"
#include "World.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

struct Service
{
    // A file, as the service has: the snapshot's state asks it for its data version.
    QTemporaryDir dir;
    std::unique_ptr<sim::Database> db = sim::Database::openSqlite(dir.filePath(u"sim.db"_s));
    sim::Universe universe = sim::Universe::load(QStringLiteral(SIMTRADER_SOURCE_DIR "/data/stocks.csv"));
    sim::Market market{universe, 7};
    sim::MarketClock clock = *sim::MarketClock::parse(u"fixed:2026-12-09T10:00:00+08:00"_s);
    sim::World world{*db, market, clock, sim::PasswordHasher(sim::PasswordHasher::Strength::Minimal),
                     sim::ServerConfig{}};
    sim::QuotePages pages{world, u"/nonexistent"_s};

    Service() { sim::Schema::migrate(*db); }

    size_t poll()
    {
        sim::HttpRequest request;
        request.method = u"GET"_s;
        request.path = u"/quote/api/overview"_s;
        sim::HttpResponse response;
        pages.handle(request, response);
        return response.body.size();
    }
};

/// Every poll falls in a new market step: the overview is computed each time.
void BM_OverviewEachStep(benchmark::State &state)
{
    Service service;
    QDateTime at = service.clock.now();
    service.poll();
    for (auto _ : state) {
        at = at.addMSecs(250);
        service.clock.setFixed(at);
        benchmark::DoNotOptimize(service.poll());
    }
}

/// Polls within one step: served from the snapshot.
void BM_OverviewSameStep(benchmark::State &state)
{
    Service service;
    service.poll();
    for (auto _ : state) {
        benchmark::DoNotOptimize(service.poll());
    }
}

} // namespace

BENCHMARK(BM_OverviewEachStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverviewSameStep)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
