// Pre-orders over whole trading days: buy pre-orders that expire give back exactly what they froze, and a day
// of placed, filled, cancelled and expired pre-orders leaves every account's cash, frozen funds and holdings
// at figures worked out by hand.
#include "EngineFixture.h"
#include "MarketLoop.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace {

// With the fixture's seed its band is 6.84-8.36 on 2026-12-08, 6.87-8.39 on the 9th and 6.71-8.21 on the 10th;
// every price below lies inside the band of its day.
const QString stock = u"600000"_s;

/// An account as the client reads it, in yuan.
struct Figures
{
    QString cash, frozen, stocks, total;
    bool operator==(const Figures &) const = default;
    friend void PrintTo(const Figures &f, std::ostream *os)
    {
        *os << "cash " << f.cash.toStdString() << ", frozen " << f.frozen.toStdString() << ", stocks "
            << f.stocks.toStdString() << ", total " << f.total.toStdString();
    }
};

class PreOrderClose : public EngineFixture
{
protected:
    struct Trader
    {
        std::unique_ptr<NS_service::ServiceSoap> service;
        QList<QString> accounts;
    };

    void SetUp() override
    {
        EngineFixture::SetUp();
        // The fee rules the figures are worked out with: 0.03% commission on either side, 0.05% stamp tax on
        // sales, no transfer fee.
        m_world->config.buyCommission = u"0.0003"_s;
        m_world->config.buyTax = u"0"_s;
        m_world->config.sellCommission = u"0.0003"_s;
        m_world->config.sellTax = u"0.0005"_s;
        m_world->config.transferFee = u"0"_s;
        at(9, 10);
        pinLast(800);
    }

    Trader trader(const QString &name, bool vip = false)
    {
        addUser(name, u"secret"_s, vip);
        Trader t{as(name), {}};
        // The answer is kept: a range-for over a member of the temporary would read freed memory.
        const auto login = t.service->checkLoginNew201003(name, u"secret"_s);
        for (const auto &account : login->acountList.value()) {
            t.accounts.append(QString::number(account.accountID));
        }
        return t;
    }

    void at(int day, int hour, int minute = 0)
    {
        m_clock->setFixed(QDateTime(QDate(2026, 12, day), QTime(hour, minute), QTimeZone(8 * 3600)));
    }
    void pinLast(qint64 fen) { m_market->setOverride(stock, {fen, false, false, false}); }
    sim::Quote book() { return *m_market->quote(stock, m_clock->now()); }
    // The book stands one fen either side of the last price, on a side the moment decides: the last price
    // is pinned so that the side an order fills against sits exactly at the round price.
    void offerAt(qint64 fen)
    {
        pinLast(fen);
        if (book().askPriceFen[0] != fen) {
            pinLast(fen - 1);
        }
        ASSERT_EQ(book().askPriceFen[0], fen);
    }
    void bidAt(qint64 fen)
    {
        pinLast(fen);
        if (book().bidPriceFen[0] != fen) {
            pinLast(fen + 1);
        }
        ASSERT_EQ(book().bidPriceFen[0], fen);
    }
    int pass() { return sim::MarketLoop(*m_world).runOnce(); }

    static Figures figures(NS_service::ServiceSoap &service, const QString &account)
    {
        auto field = [&](const QString &name) {
            return service.getAccountValueByFieldName(account, name, u"decimal"_s);
        };
        return {field(u"现金余额"_s), field(u"冻结资金"_s), field(u"股票市值"_s), field(u"总资产"_s)};
    }
    static bool buyPre(Trader &t, const QString &price, const QString &quantity, int account = 0)
    {
        return t.service->DOBuyPre(stock, u"浦发银行"_s, price, quantity, t.accounts[account], QString(), u"0"_s);
    }
    static bool sellPre(Trader &t, const QString &price, const QString &quantity)
    {
        return t.service->DOSellPre(stock, u"浦发银行"_s, price, quantity, t.accounts[0], QString(), u"0"_s);
    }
    qint64 snapshot(const QString &account, const QString &day)
    {
        return m_db->read([&](sim::Transaction &tx) {
            sim::Statement row = tx.prepare("SELECT value FROM snapshots WHERE account_id = ? AND day = ?");
            row.bindAll(account.toLongLong(), day);
            return row.step() ? row.int64(0) : qint64(-1);
        });
    }
};

TEST_F(PreOrderClose, ExpiredBuyPreOrdersGiveBackExactlyWhatTheyFroze)
{
    Trader alice = trader(u"alice"_s);
    const Figures untouched{u"100000.00"_s, u"0.00"_s, u"0.00"_s, u"100000.00"_s};

    // Wednesday 10:00, the market at 8.00: 3000 at 7.20 is 21600.00, and 6.48 commission is frozen with it.
    ASSERT_TRUE(buyPre(alice, u"7.20"_s, u"3000"_s));
    EXPECT_EQ(figures(*alice.service, alice.accounts[0]),
              (Figures{u"78393.52"_s, u"21606.48"_s, u"0.00"_s, u"100000.00"_s}));
    EXPECT_EQ(alice.service->MaiDan_getlist(alice.accounts[0]).at(0).dongJieZiJin.text(), u"21606.48"_s);
    EXPECT_EQ(pass(), 0);

    // After the close it expires: all of the 21606.48 comes back, and the log says so.
    at(9, 15, 30);
    EXPECT_EQ(pass(), 0);
    EXPECT_EQ(figures(*alice.service, alice.accounts[0]), untouched);
    EXPECT_TRUE(alice.service->MaiDan_getlist(alice.accounts[0]).isEmpty());
    const auto expiry = alice.service->JiaoYiLiuShui_query_DataSet4BCB(alice.accounts[0], true).at(0);
    EXPECT_EQ(expiry.jiaoleibie, u"撤单"_s);
    EXPECT_EQ(expiry.jiaoyixingzhi, u"埋单买入"_s);
    EXPECT_EQ(expiry.jieguo, u"过期撤单"_s);
    EXPECT_EQ(expiry.fashengshuliang, u"3000"_s);
    EXPECT_EQ(expiry.prebuyjia, u"7.20"_s);
    EXPECT_EQ(expiry.dongjiezijin, u"21606.48"_s);

    // One placed in the evening is for Thursday: 4000 at 7.50 freezes 30000.00 + 9.00, which stays frozen
    // through Thursday's session and comes back at Thursday's close.
    at(9, 20);
    ASSERT_TRUE(buyPre(alice, u"7.50"_s, u"4000"_s));
    const Figures waiting{u"69991.00"_s, u"30009.00"_s, u"0.00"_s, u"100000.00"_s};
    EXPECT_EQ(figures(*alice.service, alice.accounts[0]), waiting);
    at(10, 10);
    EXPECT_EQ(pass(), 0); // the market stays at 8.00
    EXPECT_EQ(figures(*alice.service, alice.accounts[0]), waiting);
    at(10, 15, 30);
    EXPECT_EQ(pass(), 0);
    EXPECT_EQ(figures(*alice.service, alice.accounts[0]), untouched);
    EXPECT_EQ(alice.service->JiaoYiLiuShui_query_DataSet4BCB(alice.accounts[0], true).at(0).dongjiezijin,
              u"30009.00"_s);
}

TEST_F(PreOrderClose, ADayOfPreOrdersLeavesEveryAccountReconciled)
{
    Trader alice = trader(u"alice"_s);
    Trader bob = trader(u"bob"_s);
    Trader carol = trader(u"carol"_s, true); // a free account and a VIP account of 1000000.00

    // Tuesday: Bob buys 5000 at 8.00 = 40000.00 + 12.00 commission, leaving 59988.00.
    at(8, 10);
    ASSERT_NO_FATAL_FAILURE(offerAt(800));
    ASSERT_TRUE(bob.service->DOBuyNow_vip(stock, u"浦发银行"_s, u"8.00"_s, u"5000"_s, bob.accounts[0], QString(),
                                          u"0"_s, u"实时买入"_s, u"0"_s, u"0"_s));

    // Wednesday 10:00, the market at 8.00. What each pre-order freezes (commission 0.03%):
    //   Alice  buy 4000 at 7.60: 30400.00 + 9.12 = 30409.12   (fills at 7.50)
    //          buy 3000 at 7.40: 22200.00 + 6.66 = 22206.66   (cancelled)
    //          buy 3000 at 7.20: 21600.00 + 6.48 = 21606.48   (expires)
    //   Bob    sell 2500 at 7.90: shares only                  (fills at 8.00)
    //          sell 2500 at 8.30: shares only                  (expires)
    //          buy 3000 at 7.00: 21000.00 + 6.30 = 21006.30   (expires)
    //   Carol  buy 10000 at 7.00 on her VIP account: 70000.00 + 21.00 = 70021.00   (expires)
    at(9, 10);
    pinLast(800);
    ASSERT_TRUE(buyPre(alice, u"7.60"_s, u"4000"_s));
    ASSERT_TRUE(buyPre(alice, u"7.40"_s, u"3000"_s));
    ASSERT_TRUE(buyPre(alice, u"7.20"_s, u"3000"_s));
    ASSERT_TRUE(sellPre(bob, u"7.90"_s, u"2500"_s));
    ASSERT_TRUE(sellPre(bob, u"8.30"_s, u"2500"_s));
    EXPECT_FALSE(sellPre(bob, u"8.30"_s, u"100"_s)); // all 5000 shares are frozen now
    ASSERT_TRUE(buyPre(bob, u"7.00"_s, u"3000"_s));
    ASSERT_TRUE(buyPre(carol, u"7.00"_s, u"10000"_s, 1));

    struct Expected
    {
        Trader *trader;
        int account;
        Figures figures;
    };
    auto check = [&](const char *when, std::initializer_list<Expected> expected) {
        SCOPED_TRACE(when);
        for (const Expected &e : expected) {
            EXPECT_EQ(figures(*e.trader->service, e.trader->accounts[e.account]), e.figures)
                << e.trader->accounts[e.account].toStdString();
        }
    };
    // Alice: 100000.00 - 30409.12 - 22206.66 - 21606.48 = 25777.74 in cash, 74222.26 frozen.
    // Bob: 59988.00 - 21006.30 = 38981.70 in cash, and 5000 shares at 8.00 = 40000.00.
    // Carol: 1000000.00 - 70021.00 = 929979.00.
    check("placed", {{&alice, 0, {u"25777.74"_s, u"74222.26"_s, u"0.00"_s, u"100000.00"_s}},
                     {&bob, 0, {u"38981.70"_s, u"21006.30"_s, u"40000.00"_s, u"99988.00"_s}},
                     {&carol, 0, {u"100000.00"_s, u"0.00"_s, u"0.00"_s, u"100000.00"_s}},
                     {&carol, 1, {u"929979.00"_s, u"70021.00"_s, u"0.00"_s, u"1000000.00"_s}}});

    // The bid reaches 8.00: Bob's sale at 7.90 or better fills there. 2500 at 8.00 = 20000.00, less 6.00
    // commission and 10.00 stamp tax: 19984.00 more cash.
    ASSERT_NO_FATAL_FAILURE(bidAt(800));
    EXPECT_EQ(pass(), 1);
    // The offer falls to 7.50: Alice's buy at 7.60 fills there for 30000.00 + 9.00; 30409.12 was frozen, so
    // 400.12 comes back. Nothing else is crossed.
    ASSERT_NO_FATAL_FAILURE(offerAt(750));
    EXPECT_EQ(pass(), 1);
    // Alice cancels the buy at 7.40: its 22206.66 comes back.
    const auto waiting = alice.service->MaiDan_getlist(alice.accounts[0]);
    ASSERT_EQ(waiting.size(), 2);
    const auto cancelled = std::find_if(waiting.begin(), waiting.end(),
                                        [](const auto &order) { return order.preBuyPrice.text() == u"7.40"_s; });
    ASSERT_NE(cancelled, waiting.end());
    ASSERT_TRUE(alice.service->DOCheDan(stock, u"浦发银行"_s, cancelled->dongJieZiJin.text(), u"3000"_s,
                                        alice.accounts[0], QString::number(cancelled->SourceID), u"埋买"_s,
                                        u"用户撤单"_s));
    // Valued at 7.50: Alice's 4000 shares are 30000.00; Bob's 2500 remaining are 18750.00.
    // Alice: 25777.74 + 400.12 + 22206.66 = 48384.52 in cash, 21606.48 still frozen.
    // Bob: 38981.70 + 19984.00 = 58965.70 in cash, 21006.30 still frozen.
    pinLast(750);
    check("filled and cancelled", {{&alice, 0, {u"48384.52"_s, u"21606.48"_s, u"30000.00"_s, u"99991.00"_s}},
                                   {&bob, 0, {u"58965.70"_s, u"21006.30"_s, u"18750.00"_s, u"98722.00"_s}},
                                   {&carol, 1, {u"929979.00"_s, u"70021.00"_s, u"0.00"_s, u"1000000.00"_s}}});

    // The close: everything still waiting expires and every frozen fen is cash again.
    // Alice: 100000.00 - 30009.00 = 69991.00, the 9.00 commission being all she lost at 7.50.
    // Bob: 100000.00 - 40012.00 + 19984.00 = 79972.00.
    at(9, 15, 30);
    EXPECT_EQ(pass(), 0);
    check("closed", {{&alice, 0, {u"69991.00"_s, u"0.00"_s, u"30000.00"_s, u"99991.00"_s}},
                     {&bob, 0, {u"79972.00"_s, u"0.00"_s, u"18750.00"_s, u"98722.00"_s}},
                     {&carol, 0, {u"100000.00"_s, u"0.00"_s, u"0.00"_s, u"100000.00"_s}},
                     {&carol, 1, {u"1000000.00"_s, u"0.00"_s, u"0.00"_s, u"1000000.00"_s}}});
    for (Trader *t : {&alice, &bob, &carol}) {
        for (const QString &account : t->accounts) {
            EXPECT_TRUE(t->service->MaiDan_getlist(account).isEmpty()) << account.toStdString();
        }
    }
    // Bob's 2500 unsold shares are free again, and Alice's purchase can be sold from tomorrow.
    EXPECT_EQ(bob.service->ChiGu_getChiGuInfoLst_forSell(bob.accounts[0]).at(0).num_CanSell, 2500);
    EXPECT_EQ(alice.service->ChiGu_getChiGuInfoLst_forSell(alice.accounts[0]).at(0).num_CanSell, 4000);
    // The day's snapshots, the base of tomorrow's gains, hold the same totals in fen.
    const QString day = u"2026-12-09"_s;
    EXPECT_EQ(snapshot(alice.accounts[0], day), 99'991'00);
    EXPECT_EQ(snapshot(bob.accounts[0], day), 98'722'00);
    EXPECT_EQ(snapshot(carol.accounts[0], day), 100'000'00);
    EXPECT_EQ(snapshot(carol.accounts[1], day), 1'000'000'00);
}

} // namespace
