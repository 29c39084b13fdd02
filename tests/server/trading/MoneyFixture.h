#pragma once

// MembersFixture on a market of one stock whose every price a test can write down by hand: 甲股份 (600000)
// closed at exactly 10.00 on the day of the universe's prices, so on the clock's first day, Wednesday
// 2026-02-25, its band is 9.00 to 11.00. A limit-down book asks exactly 9.00 and has no bids; a limit-up
// book bids exactly 11.00 and has no asks; a calm book stands at 10.00, a fen either side at most.
#include "MembersFixture.h"

#include "Market.h"
#include "MarketLoop.h"
#include "ServiceSoap.h"
#include "Universe.h"

#include <QTimeZone>

class MoneyFixture : public MembersFixture
{
protected:
    static inline const QString stock = QStringLiteral("600000");
    static inline const QString stockName = QStringLiteral("甲股份");
    static constexpr qint64 startingCashFen = 100'000'00;

    enum class Book
    {
        Calm,      ///< last 10.00 (on the first day): bid 1 at most 10.00, ask 1 at least 10.00
        LimitDown, ///< asks from the lower limit up, no bids: 9.00 on the first day
        LimitUp,   ///< bids from the upper limit down, no asks: 11.00 on the first day
    };

    void SetUp() override
    {
        MembersFixture::SetUp();
        sim::Universe universe;
        universe.add({stock, stockName, QStringLiteral("SH"), QStringLiteral("main"), 1000});
        auto market = std::make_unique<sim::Market>(universe, 7);
        m_world = std::make_unique<sim::World>(sim::World{*m_db, *market, *m_clock,
                                                          sim::PasswordHasher(sim::PasswordHasher::Strength::Minimal),
                                                          sim::ServerConfig{}});
        m_market = std::move(market);
        at(2026, 2, 25, 10);
        ASSERT_EQ(m_market->quote(stock, m_clock->now())->prevCloseFen, 1000);
        book(Book::Calm);
    }

    /// Pins the exchange clock at a China wall-clock time.
    void at(int year, int month, int day, int hour, int minute = 0)
    {
        m_clock->setFixed(china(year, month, day, hour, minute));
    }

    void book(Book kind)
    {
        sim::Market::Override pinned;
        pinned.lastFen = 1000;
        pinned.limitDown = kind == Book::LimitDown;
        pinned.limitUp = kind == Book::LimitUp;
        m_market->setOverride(stock, pinned);
    }

    /// A user with the usual accounts; returns the id of the first (100,000.00 of cash).
    qint64 trader(const QString &name)
    {
        addUser(name);
        return accountsOf(name).at(0);
    }

    /// Shares bought on an earlier day and settled: sellable today.
    void settledShares(qint64 account, qint64 quantity, qint64 costFen)
    {
        m_db->write([&](sim::Transaction &tx) {
            tx.prepare("INSERT INTO holdings (account_id, code, name, quantity, cost, first_price, opened) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)")
                .bindAll(account, stock, stockName, quantity, costFen, costFen / quantity,
                         sim::Formatting::storedTime(china(2026, 2, 24, 10)))
                .run();
        });
    }

    qint64 cashFen(qint64 account) { return scalar("SELECT cash FROM accounts WHERE id = ?", account); }
    qint64 frozenFen(qint64 account) { return scalar("SELECT frozen FROM accounts WHERE id = ?", account); }
    /// Shares held, shares bought today and shares frozen by pre-orders (0 when nothing is held).
    qint64 held(qint64 account)
    {
        return std::max<qint64>(0, scalar("SELECT quantity FROM holdings WHERE account_id = ?", account));
    }
    qint64 boughtToday(qint64 account)
    {
        return std::max<qint64>(0, scalar("SELECT bought_today FROM holdings WHERE account_id = ?", account));
    }
    qint64 frozenShares(qint64 account)
    {
        return std::max<qint64>(0, scalar("SELECT frozen FROM holdings WHERE account_id = ?", account));
    }
    qint64 waitingOrders(qint64 account)
    {
        return scalar("SELECT COUNT(*) FROM orders WHERE account_id = ? AND status = 'waiting'", account);
    }
    /// What the account's owner sees as sellable.
    int sellable(NS_service::ServiceSoap &service, qint64 account)
    {
        const auto holdings = service.ChiGu_getChiGuInfoLst_forSell(idText(account));
        return holdings.isEmpty() ? 0 : holdings.first().num_CanSell;
    }

    static bool buyNow(NS_service::ServiceSoap &service, qint64 account, const QString &quantity)
    {
        return service.DOBuyNow_vip(stock, stockName, QStringLiteral("0"), quantity, QString::number(account),
                                    QString(), QStringLiteral("0"), QStringLiteral("实时买入"), QStringLiteral("0"),
                                    QStringLiteral("0"));
    }
    static bool sellNow(NS_service::ServiceSoap &service, qint64 account, const QString &quantity)
    {
        return service.DOSellNow(stock, stockName, QStringLiteral("0"), quantity, QString::number(account), QString(),
                                 QStringLiteral("实时卖出"), QStringLiteral("0"), QStringLiteral("0"));
    }
    static bool buyPre(NS_service::ServiceSoap &service, qint64 account, const QString &price, const QString &quantity)
    {
        return service.DOBuyPre(stock, stockName, price, quantity, QString::number(account), QString(),
                                QStringLiteral("0"));
    }
    static bool sellPre(NS_service::ServiceSoap &service, qint64 account, const QString &price, const QString &quantity)
    {
        return service.DOSellPre(stock, stockName, price, quantity, QString::number(account), QString(),
                                 QStringLiteral("0"));
    }
    /// Cancels the account's only waiting pre-order as the cancel pane does.
    static bool cancelOnly(NS_service::ServiceSoap &service, qint64 account)
    {
        const auto waiting = service.MaiDan_getlist(QString::number(account));
        if (waiting.size() != 1) {
            return false;
        }
        const auto &order = waiting.first();
        return service.DOCheDan(stock, stockName, order.dongJieZiJin.text(), QString::number(order.guPiaoCount),
                                QString::number(account), QString::number(order.SourceID),
                                order.leibie.value_or(QString()), QStringLiteral("用户撤单"));
    }
};

/// The fixture with one trader, alice, and her free account, and a market loop to run by hand.
class AliceTrades : public MoneyFixture
{
protected:
    void SetUp() override
    {
        MoneyFixture::SetUp();
        account = trader(QStringLiteral("alice"));
        alice = as(QStringLiteral("alice"));
    }

    /// One pass of the market loop; returns how many orders it filled.
    int pass() { return sim::MarketLoop(*m_world).runOnce(); }

    qint64 account = 0;
    std::unique_ptr<NS_service::ServiceSoap> alice;
};
