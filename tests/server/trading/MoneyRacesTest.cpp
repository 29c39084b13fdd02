// Frozen money and frozen shares under simultaneous calls: clients on loopback and the market loop race for
// the same cash and the same shares, and every race ends with each fen and each share counted once.
// Rates are the defaults: 0.3‰ commission on both sides, 0.5‰ stamp tax on sales.
#include "MoneyFixture.h"

#include <atomic>
#include <functional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

class MoneyRaces : public AliceTrades
{
protected:
    /// Runs every task on its own thread, released together, and waits for all of them.
    static void together(const std::vector<std::function<void()>> &tasks)
    {
        std::atomic<bool> go = false;
        std::vector<std::thread> threads;
        for (const auto &task : tasks) {
            threads.emplace_back([&go, &task] {
                while (!go) {
                    std::this_thread::yield();
                }
                task();
            });
        }
        go = true;
        for (auto &thread : threads) {
            thread.join();
        }
    }
};

} // namespace

TEST_F(MoneyRaces, CancelAgainstFillEndsOneWayOrTheOther)
{
    // Each round: 500 at 9.50 freezes 4750.00 + 1.425, so 4751.43; filled at 9.00 it costs 4500.00 + 1.35.
    constexpr int rounds = 20;
    int filled = 0;
    for (int round = 0; round < rounds; ++round) {
        book(Book::Calm);
        ASSERT_TRUE(buyPre(*alice, account, u"9.50"_s, u"500"_s));
        ASSERT_EQ(frozenFen(account), 4751'43);
        const auto order = alice->MaiDan_getlist(idText(account)).at(0);
        book(Book::LimitDown); // an ask of 9.00 crosses it
        int fills = 0;
        bool cancelled = false;
        together({[&] { fills = pass(); },
                  [&] {
                      cancelled = as(u"alice"_s)
                                      ->DOCheDan(stock, stockName, order.dongJieZiJin.text(), u"500"_s, idText(account),
                                                 QString::number(order.SourceID), u"埋买"_s, u"用户撤单"_s);
                  }});
        ASSERT_NE(fills == 1, cancelled) << "round " << round << ": fills " << fills;
        filled += fills;
        EXPECT_EQ(frozenFen(account), 0);
        EXPECT_EQ(waitingOrders(account), 0);
    }
    EXPECT_EQ(cashFen(account), startingCashFen - filled * 4501'35);
    EXPECT_EQ(held(account), filled * 500);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM trades WHERE account_id = ? AND result = '成交'", account), filled);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM trades WHERE account_id = ? AND kind = '撤单'", account), rounds - filled);
}

TEST_F(MoneyRaces, ParallelPreOrdersFreezeNoMoreThanTheCash)
{
    // 3500 at 9.50 freezes 33250.00 + 9.975, so 33259.98: three fit in 100000.00, a fourth never does.
    std::atomic<int> accepted = 0;
    std::vector<std::function<void()>> clients(8, [&] {
        auto service = as(u"alice"_s);
        for (int attempt = 0; attempt < 2; ++attempt) {
            accepted += buyPre(*service, account, u"9.50"_s, u"3500"_s) ? 1 : 0;
        }
    });
    together(clients);
    EXPECT_EQ(accepted.load(), 3);
    EXPECT_EQ(frozenFen(account), 3 * 33259'98);
    EXPECT_EQ(cashFen(account), startingCashFen - 3 * 33259'98); // 220.06 left
    EXPECT_EQ(waitingOrders(account), 3);
}

TEST_F(MoneyRaces, APreSellAndAMarketSellNeverSellTheSameSharesTwice)
{
    // Each round 1000 settled shares, a bid of 11.00 (which also crosses a pre-sell at 10.50), three clients
    // selling them at the market, three pre-selling them, and the market loop running meanwhile. One wins;
    // whichever it is, 11000.00 less 0.8‰ (8.80) comes in.
    constexpr int rounds = 5;
    book(Book::LimitUp);
    int preSells = 0;
    for (int round = 0; round < rounds; ++round) {
        settledShares(account, 1000, 9000'00);
        std::atomic<int> sold = 0;
        std::atomic<int> preSold = 0;
        std::vector<std::function<void()>> tasks;
        for (int client = 0; client < 3; ++client) {
            tasks.emplace_back([&] { sold += sellNow(*as(u"alice"_s), account, u"1000"_s) ? 1 : 0; });
            tasks.emplace_back([&] { preSold += sellPre(*as(u"alice"_s), account, u"10.50"_s, u"1000"_s) ? 1 : 0; });
        }
        tasks.emplace_back([&] {
            for (int i = 0; i < 5; ++i) {
                pass();
            }
        });
        together(tasks);
        pass(); // a pre-sell that won after the loop's last look
        ASSERT_EQ(sold + preSold, 1) << "round " << round;
        preSells += preSold;
        EXPECT_EQ(held(account), 0);
        EXPECT_EQ(waitingOrders(account), 0);
    }
    EXPECT_EQ(cashFen(account), startingCashFen + rounds * 10991'20);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM trades WHERE account_id = ? AND nature = '卖出' AND result = '成交'", account),
        rounds);
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM trades WHERE account_id = ? AND kind = '埋单卖出' AND result = '成交'", account),
        preSells);
}
