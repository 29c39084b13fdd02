// Pages kept for one state of the market and the accounts: reused while nothing moves, made again after a
// market step, a write (of this process or another on the same file) or a change of the market's overrides.
#include "PageSnapshot.h"
#include "EngineFixture.h"
#include "QuotePages.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

class PageSnapshotTest : public EngineFixture
{
protected:
    /// Serves `name`; the body says how many computations there have been, counting this one.
    QString page(const QString &name)
    {
        return QString::fromStdString(
            m_pages
                ->get(name,
                      [&](sim::HttpResponse &response) { response.setText(name + u' ' + QString::number(++m_made)); })
                .body);
    }

    void SetUp() override
    {
        EngineFixture::SetUp();
        m_pages = std::make_unique<sim::PageSnapshot>(*m_world);
    }

    std::unique_ptr<sim::PageSnapshot> m_pages;
    int m_made = 0;
};

TEST_F(PageSnapshotTest, KeptWhileNothingMovesAndMadeAgainAfterAStepOrAChange)
{
    EXPECT_EQ(page(u"a"_s), u"a 1"_s);
    EXPECT_EQ(page(u"a"_s), u"a 1"_s);
    EXPECT_EQ(page(u"b"_s), u"b 2"_s);
    EXPECT_EQ(page(u"a"_s), u"a 1"_s);

    // 10:00:00.100 is still the step that began at 10:00:00 and the same second: nothing moved.
    const QDateTime start = tradingMorning();
    m_clock->setFixed(start.addMSecs(100));
    EXPECT_EQ(page(u"a"_s), u"a 1"_s);
    // The next 250 ms step.
    m_clock->setFixed(start.addMSecs(250));
    EXPECT_EQ(page(u"a"_s), u"a 3"_s);
    EXPECT_EQ(page(u"b"_s), u"b 4"_s);
    EXPECT_EQ(page(u"a"_s), u"a 3"_s);

    // A write of this process.
    addUser(u"walter"_s);
    EXPECT_EQ(page(u"a"_s), u"a 5"_s);
    EXPECT_EQ(page(u"a"_s), u"a 5"_s);

    // A write of another process on the same file (`simserver adduser`).
    {
        auto other = TestDatabase::openAgain(*m_db);
        other->write([](sim::Transaction &tx) {
            tx.prepare("INSERT INTO announcements (text, created) VALUES (?, ?)").bindAll("hello", "now").run();
        });
    }
    EXPECT_EQ(page(u"a"_s), u"a 6"_s);

    // The market's overrides.
    sim::Market::Override halt;
    halt.suspended = true;
    m_market->setOverride(u"600000"_s, halt);
    EXPECT_EQ(page(u"a"_s), u"a 7"_s);
    EXPECT_EQ(page(u"a"_s), u"a 7"_s);
    EXPECT_EQ(m_pages->computed(), 7u);
}

TEST_F(PageSnapshotTest, ViewersArrivingTogetherShareOneComputation)
{
    std::atomic<int> made = 0;
    std::vector<std::thread> viewers;
    std::vector<std::string> bodies(8);
    for (size_t i = 0; i < bodies.size(); ++i) {
        viewers.emplace_back([&, i] {
            bodies[i] = m_pages
                            ->get(u"/quote/api/overview"_s,
                                  [&](sim::HttpResponse &response) {
                                      ++made;
                                      std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                      response.setText(u"overview"_s);
                                  })
                            .body;
        });
    }
    for (std::thread &viewer : viewers) {
        viewer.join();
    }
    EXPECT_EQ(made.load(), 1);
    for (const std::string &body : bodies) {
        EXPECT_EQ(body, "overview");
    }
}

// Through the quotes pages: the overview a poller gets is the one computed for the step, and it follows the
// market once the step (or a suspension) has changed it.
TEST_F(PageSnapshotTest, TheOverviewFollowsTheMarket)
{
    sim::QuotePages quotes(*m_world, u"/nonexistent/web"_s);
    auto overview = [&] {
        const Page page = serve(quotes, u"GET"_s, u"/quote/api/overview"_s);
        EXPECT_EQ(page.status, 200);
        return QJsonDocument::fromJson(page.body.toUtf8()).object();
    };
    const QJsonObject first = overview();
    EXPECT_EQ(overview(), first);
    EXPECT_EQ(first.value(u"time"_s).toString(), u"2026-12-09 10:00:00"_s);

    m_clock->setFixed(tradingMorning().addSecs(60));
    const QJsonObject later = overview();
    EXPECT_EQ(later.value(u"time"_s).toString(), u"2026-12-09 10:01:00"_s);
    EXPECT_NE(later.value(u"intraday"_s), first.value(u"intraday"_s));

    // Suspending every stock empties the traded lists at once, at the same moment.
    sim::Market::Override halt;
    halt.suspended = true;
    for (const sim::Stock &stock : m_universe->stocks()) {
        m_market->setOverride(stock.code, halt);
    }
    const QJsonObject halted = overview();
    EXPECT_EQ(halted.value(u"up"_s).toInt(), 0);
    EXPECT_EQ(halted.value(u"down"_s).toInt(), 0);
    EXPECT_EQ(halted.value(u"flat"_s).toInt(), 0);
}

} // namespace
