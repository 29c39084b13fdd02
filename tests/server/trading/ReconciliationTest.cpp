// The reconciliation audit: a week of every kind of trade leaves every account's books balanced to the fen,
// and a figure changed behind the rules is reported with its account and figures.
#include "Reconciliation.h"
#include "MarketLoop.h"
#include "MoneyFixture.h"
#include "Payments.h"
#include "TradingEngine.h"

using namespace Qt::StringLiterals;

namespace {

class Reconcile : public MoneyFixture
{
protected:
    void SetUp() override
    {
        MoneyFixture::SetUp();
        const qint64 id = addUser(u"alice"_s, u"secret"_s, true);
        alice = sim::Caller{id, u"alice"_s, u"127.0.0.1"_s};
        freeAccount = accountsOf(u"alice"_s).at(0);
        vipAccount = accountsOf(u"alice"_s).at(1);
        bob = sim::Caller{addUser(u"bob"_s), u"bob"_s, u"127.0.0.1"_s};
        bobAccount = accountsOf(u"bob"_s).at(0);
    }

    sim::Reconciliation::Report check()
    {
        return m_db->read([](sim::Transaction &tx) { return sim::Reconciliation::check(tx); });
    }
    /// What check() finds while `sql` (bound to `account`) has changed the data; nothing is kept.
    sim::Reconciliation::Report checkTampered(const char *sql, qint64 account)
    {
        struct Undo
        {};
        sim::Reconciliation::Report found;
        try {
            m_db->write([&](sim::Transaction &tx) {
                tx.prepare(sql).bindAll(account).run();
                found = sim::Reconciliation::check(tx);
                throw Undo{};
            });
        } catch (const Undo &) {
        }
        return found;
    }
    int pass() { return sim::MarketLoop(*m_world).runOnce(); }
    sim::Quote quoteNow() { return *m_market->quote(stock, m_clock->now()); }
    static QString fen(qint64 value) { return sim::Formatting::fenText(value); }

    sim::Caller alice;
    sim::Caller bob;
    qint64 freeAccount = 0;
    qint64 vipAccount = 0;
    qint64 bobAccount = 0;
};

TEST_F(Reconcile, AWeekOfEveryKindOfTradeBalancesToTheFen)
{
    sim::TradingEngine engine(*m_world);
    const QString account = idText(freeAccount);

    // Wednesday: buys at the limit-down ask of 9.00, a pre-order the market fills below its price, one
    // cancelled and one left to expire; a short sale on the VIP account; cash recharged.
    book(Book::LimitDown);
    ASSERT_TRUE(engine.buyNow(alice, account, stock, u"1100"_s));
    ASSERT_TRUE(engine.buyNow(bob, idText(bobAccount), stock, u"300"_s));
    ASSERT_TRUE(engine.buyPre(alice, account, stock, u"9.50"_s, u"100"_s));
    ASSERT_EQ(pass(), 1);
    book(Book::Calm);
    ASSERT_TRUE(engine.buyPre(alice, account, stock, u"9.50"_s, u"100"_s));
    const qint64 cancelled = scalar("SELECT MAX(id) FROM orders WHERE account_id = ?", freeAccount);
    ASSERT_TRUE(engine.cancel(alice, account, QString::number(cancelled), u"用户撤单"_s));
    ASSERT_TRUE(engine.buyPre(alice, account, stock, u"9.10"_s, u"200"_s));
    ASSERT_TRUE(engine.shortSell(alice, idText(vipAccount), stock, u"10.00"_s, u"300"_s));
    sim::Payments::rechargeCash(*m_world, alice.userId, vipAccount, 1);
    // Mid-day, with a waiting pre-order and an open short, the books balance already.
    EXPECT_EQ(check().differences, QStringList());

    // Thursday: odd-lot sales whose cost share is rounded, a pre-sale and a stop-profit the limit-up book
    // reaches, a stop-loss on bob's, and a third of the short closed (its shares of proceeds and frozen
    // cash are truncated) and the rest closed after.
    at(2026, 2, 26, 10);
    ASSERT_TRUE(engine.sellNow(alice, account, stock, u"333"_s));
    ASSERT_TRUE(engine.sellNow(alice, account, stock, u"67"_s));
    const sim::Quote thursday = quoteNow();
    ASSERT_TRUE(engine.sellPre(alice, account, stock, fen(thursday.limitUpFen), u"300"_s));
    const qint64 holding = scalar("SELECT id FROM holdings WHERE account_id = ?", freeAccount);
    ASSERT_TRUE(engine.setTargets(alice, holding, fen(thursday.limitUpFen), u"0"_s));
    const qint64 position = scalar("SELECT id FROM shorts WHERE account_id = ?", vipAccount);
    ASSERT_TRUE(engine.closeShort(alice, vipAccount, position, fen(thursday.askPriceFen[0]), 100));
    ASSERT_TRUE(engine.closeShort(alice, vipAccount, position, fen(thursday.askPriceFen[0]), 200));
    book(Book::LimitUp);
    ASSERT_EQ(pass(), 2);
    ASSERT_EQ(held(freeAccount), 0);
    const qint64 bobHolding = scalar("SELECT id FROM holdings WHERE account_id = ?", bobAccount);
    // A calm book bids 10.00 at most: it reaches a stop-loss there.
    ASSERT_TRUE(engine.setTargets(bob, bobHolding, u"0"_s, u"10.00"_s));
    book(Book::Calm);
    ASSERT_EQ(pass(), 1);
    ASSERT_EQ(held(bobAccount), 0);
    ASSERT_TRUE(engine.buyNow(bob, idText(bobAccount), stock, u"100"_s));

    // Friday: Thursday is settled; bob's last buy stays open at cost.
    at(2026, 2, 27, 10);
    engine.settleDueDays();

    // Every kind booked a fee, and the realised profits are not all zero: the identity had work to do.
    EXPECT_GT(scalar("SELECT COUNT(DISTINCT kind) FROM trades WHERE fees > ?", 0), 5);
    EXPECT_GT(scalar("SELECT COUNT(*) FROM trades WHERE pnl <> ?", 0), 4);
    const sim::Reconciliation::Report report = check();
    EXPECT_EQ(report.differences, QStringList());
    EXPECT_EQ(report.accounts, 3);
    EXPECT_EQ(report.summary().toStdString(), "3 accounts reconciled, 0 differences");
}

TEST_F(Reconcile, AFigureChangedBehindTheRulesIsReportedWithItsAccount)
{
    sim::TradingEngine engine(*m_world);
    // 1000 at 9.00 = 9000.00, and 0.03% commission 2.70: cash 90997.30, holding cost 9002.70.
    book(Book::LimitDown);
    ASSERT_TRUE(engine.buyNow(alice, idText(freeAccount), stock, u"1000"_s));
    book(Book::Calm);
    ASSERT_TRUE(engine.shortSell(alice, idText(vipAccount), stock, u"10.00"_s, u"100"_s));
    ASSERT_TRUE(engine.buyPre(bob, idText(bobAccount), stock, u"9.50"_s, u"100"_s));
    ASSERT_TRUE(check().reconciled());

    const struct
    {
        const char *sql;
        qint64 account;
        QString difference;
    } cases[] = {
        {"UPDATE accounts SET cash = cash + 1 WHERE id = ?", freeAccount,
         u"account %1 (alice): cash 90997.31 + frozen 0.00 + holdings at cost 9002.70 - open shorts' proceeds 0.00 = "
         "100000.01, but opening 100000.00 + recharges 0.00 + realised profit 0.00 (after fees 2.70) = 100000.00 "
         "(0.01 apart); cash + frozen 90997.31, but opening + the trade log's totals 90997.30"_s.arg(freeAccount)},
        {"UPDATE holdings SET cost = cost - 1 WHERE account_id = ?", freeAccount, u"holdings at cost 9002.69"_s},
        {"UPDATE trades SET pnl = pnl + 100 WHERE account_id = ?", freeAccount,
         u"realised profit 1.00 (after fees 2.70) = 100001.00 (-1.00 apart)"_s},
        // The log's row gone: worth and profit still agree, but the cash no longer follows the log.
        {"DELETE FROM trades WHERE account_id = ?", freeAccount,
         u"account %1 (alice): cash + frozen 90997.30, but opening + the trade log's totals 100000.00"_s.arg(
             freeAccount)},
        {"INSERT INTO orders (account_id, code, name, side, price, quantity, created) "
         "VALUES (?, '600000', '甲股份', 'sell', 1000, 100, '')",
         freeAccount,
         u"holding 600000: quantity 1000, bought today 1000, frozen 0, cost 9002.70, but waiting pre-order sells "
         "hold 100"_s},
        {"INSERT INTO orders (account_id, code, name, side, price, quantity, created) "
         "VALUES (?, '600004', '丙股份', 'sell', 1000, 100, '')",
         freeAccount, u"waiting pre-order sells of 600004 hold 100 shares it does not have"_s},
        {"UPDATE shorts SET proceeds = -1 WHERE account_id = ?", vipAccount, u"proceeds -0.01"_s},
        {"UPDATE orders SET frozen = frozen + 1 WHERE account_id = ?", bobAccount,
         u"account %1 (bob): frozen "_s.arg(bobAccount)},
        {"UPDATE accounts SET frozen = frozen - 1 WHERE id = ?", vipAccount, u"but waiting pre-order buys hold 0.00"_s},
    };
    for (const auto &tampering : cases) {
        const sim::Reconciliation::Report found = checkTampered(tampering.sql, tampering.account);
        ASSERT_EQ(found.differences.size(), 1) << tampering.sql << "\n" << found.differences.join(u'\n').toStdString();
        EXPECT_TRUE(found.differences.first().startsWith(u"account %1 ("_s.arg(tampering.account)))
            << found.differences.first().toStdString();
        EXPECT_TRUE(found.differences.first().contains(tampering.difference))
            << tampering.sql << "\n"
            << found.differences.first().toStdString();
        EXPECT_EQ(found.summary().toStdString(), "2 accounts reconciled, 1 difference");
    }
    EXPECT_TRUE(check().reconciled());
}

TEST_F(Reconcile, RowsOfAnAccountThatIsGoneAreADifference)
{
    struct Undo
    {};
    try {
        m_db->write([&](sim::Transaction &tx) {
            // Checked at the commit this transaction never reaches; PostgreSQL is told to skip the check (the
            // tests' PostgreSQL user may).
            tx.exec(tx.dialect() == sim::Dialect::Sqlite ? "PRAGMA defer_foreign_keys = ON"
                                                         : "SET LOCAL session_replication_role = replica");
            tx.exec("INSERT INTO shorts (account_id, code, name, quantity, price, proceeds, frozen, opened) "
                    "VALUES (99999, '600000', '甲股份', 100, 1000, -5, 0, '')");
            const sim::Reconciliation::Report found = sim::Reconciliation::check(tx);
            EXPECT_EQ(found.differences,
                      QStringList{u"account 99999 (no such account): open short %1: quantity 100, proceeds -0.05, "
                                  "frozen 0.00"_s.arg(tx.lastInsertId())});
            EXPECT_EQ(found.summary().toStdString(), "3 accounts reconciled, 1 difference");
            throw Undo{};
        });
    } catch (const Undo &) {
    }
}

} // namespace
