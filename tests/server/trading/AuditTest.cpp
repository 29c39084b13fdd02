// The audit log: a trading week of every kind of change replays from zero to the stored figures, each row
// names who made it, tampering with a figure is reported, and the rows can be neither changed nor removed.
#include "AuditLog.h"
#include "MarketLoop.h"
#include "MoneyFixture.h"
#include "Payments.h"
#include "Schema.h"
#include "ServerOptions.h"
#include "TradingEngine.h"

using namespace Qt::StringLiterals;

namespace {

// Fixture for the audit tests. Alice is added with the third argument set to true, which gives her
// two accounts. The first is used as the free account and the second as the VIP one. Her Caller
// carries the address that trail lines print after "from".
class Audit : public MoneyFixture
{
protected:
    void SetUp() override
    {
        // The base SetUp must run first, because addUser and accountsOf work on the database it
        // prepares.
        MoneyFixture::SetUp();
        const qint64 id = addUser(u"alice"_s, u"secret"_s, true);
        alice = sim::Caller{id, u"alice"_s, u"127.0.0.1"_s};
        freeAccount = accountsOf(u"alice"_s).at(0);
        vipAccount = accountsOf(u"alice"_s).at(1);
    }

    // Runs AuditLog::check in a read transaction. An empty list means every figure replays from
    // the audit rows to what is stored.
    QStringList check()
    {
        return m_db->read([](sim::Transaction &tx) { return sim::AuditLog::check(tx); });
    }
    /// What check() finds while `sql` (bound to the free account) has changed the data; nothing is kept.
    QStringList checkTampered(const char *sql)
    {
        // Undo is an empty type that only this method throws. It gets the write lambda out after
        // check has run, so the change is not kept. Catching only Undo lets any other exception,
        // such as a DbError from the SQL, still fail the test.
        struct Undo
        {};
        QStringList found;
        try {
            m_db->write([&](sim::Transaction &tx) {
                tx.prepare(sql).bindAll(freeAccount).run();
                // found is filled before the throw, so the result outlives the abandoned
                // transaction.
                found = sim::AuditLog::check(tx);
                throw Undo{};
            });
        } catch (const Undo &) {
        }
        return found;
    }
    QStringList trail(const QString &subject)
    {
        return m_db->read([&](sim::Transaction &tx) { return sim::AuditLog::trail(tx, subject); });
    }
    // Counts every row with an id above 0. The bound parameter is only there because scalar takes
    // one.
    qint64 auditRows() { return scalar("SELECT COUNT(*) FROM audit WHERE id > ?", 0); }
    // Returns the count MarketLoop::runOnce reports. The tests expect 1 when one pre-order fills
    // and 2 when a pre-sale and a stop-profit act in the same pass.
    int pass() { return sim::MarketLoop(*m_world).runOnce(); }
    // Dereferences the optional quote without a check, so it is only usable while the market has a
    // quote for stock at the clock's time.
    sim::Quote quoteNow() { return *m_market->quote(stock, m_clock->now()); }
    // Turns a fen amount into the price text the engine takes, for example a limit-up price from a
    // quote.
    static QString fen(qint64 value) { return sim::Formatting::fenText(value); }

    sim::Caller alice;
    qint64 freeAccount = 0;
    qint64 vipAccount = 0;
};

TEST_F(Audit, AWeekOfTradingReplaysToTheStoredFiguresAndNamesWhoDidEach)
{
    sim::TradingEngine engine(*m_world);
    const QString account = idText(freeAccount);

    // Wednesday: a buy at the limit-down ask of exactly 9.00, a pre-order the market fills, one cancelled and
    // one left to expire; a short sale on the VIP account, cash recharged, coins bought.
    book(Book::LimitDown);
    // Against the limit-down book this buy fills at 9.00. The buy row checked further down shows
    // its figures.
    ASSERT_TRUE(engine.buyNow(alice, account, stock, u"1000"_s));
    ASSERT_TRUE(engine.buyPre(alice, account, stock, u"9.00"_s, u"100"_s));
    // The 9.00 pre-order fills on this pass. The calm book that follows keeps the 9.50 and 9.10
    // pre-orders waiting.
    ASSERT_EQ(pass(), 1);
    book(Book::Calm);
    ASSERT_TRUE(engine.buyPre(alice, account, stock, u"9.50"_s, u"100"_s));
    // MAX(id) for the account is the 9.50 pre-order just placed, so that is the one cancelled.
    const qint64 cancelled = scalar("SELECT MAX(id) FROM orders WHERE account_id = ?", freeAccount);
    ASSERT_TRUE(engine.cancel(alice, account, QString::number(cancelled), u"用户撤单"_s));
    ASSERT_TRUE(engine.buyPre(alice, account, stock, u"9.10"_s, u"200"_s));
    ASSERT_TRUE(engine.shortSell(alice, idText(vipAccount), stock, u"10.00"_s, u"100"_s));
    sim::Payments::rechargeCash(*m_world, alice.userId, vipAccount, 1);
    sim::Payments::buyCoins(*m_world, alice.userId, 5);

    // Thursday: Wednesday's close expired the last pre-order. A sale, a pre-sale and a stop-profit target
    // that the limit-up book reaches together, and the short closed.
    at(2026, 2, 26, 10);
    ASSERT_TRUE(engine.sellNow(alice, account, stock, u"200"_s));
    // No waiting order is left, which confirms the 9.10 pre-order expired before Thursday's
    // trading.
    ASSERT_EQ(waitingOrders(freeAccount), 0);
    const sim::Quote thursday = quoteNow();
    // The remaining quantity is 1000 + 100 filled − 200 sold = 900. After the pass this test
    // expects held() to be 0, so the pre-sale of 300 and the stop-profit together take all 900.
    ASSERT_TRUE(engine.sellPre(alice, account, stock, fen(thursday.limitUpFen), u"300"_s));
    const qint64 holding = scalar("SELECT id FROM holdings WHERE account_id = ?", freeAccount);
    ASSERT_TRUE(engine.setTargets(alice, holding, fen(thursday.limitUpFen), u"0"_s));
    const qint64 position = scalar("SELECT id FROM shorts WHERE account_id = ?", vipAccount);
    // The whole short of 100 from Wednesday is closed at Thursday's best ask.
    ASSERT_TRUE(engine.closeShort(alice, vipAccount, position, fen(thursday.askPriceFen[0]), 100));
    book(Book::LimitUp);
    // Two market actions are expected here: the pre-sale fill and the stop-profit, both at the
    // limit-up book.
    ASSERT_EQ(pass(), 2);
    ASSERT_EQ(held(freeAccount), 0);

    // Friday: Thursday is settled.
    at(2026, 2, 27, 10);
    engine.settleDueDays();

    EXPECT_EQ(check(), QStringList());

    // Keyed by action, so a repeated action keeps the actor of its latest row. Comparing the whole
    // map also proves that no other action name was written, settlement at Friday included.
    QMap<QString, QString> actors;
    m_db->read([&](sim::Transaction &tx) {
        sim::Statement rows = tx.prepare("SELECT action, actor FROM audit ORDER BY id");
        while (rows.step()) {
            actors.insert(rows.text(0), rows.text(1));
        }
    });
    const QMap<QString, QString> expected = {
        {u"register"_s, u"alice"_s},
        {u"open-account"_s, u"alice"_s},
        {u"buy"_s, u"alice"_s},
        {u"pre-buy"_s, u"alice"_s},
        {u"pre-buy-filled"_s, u"market"_s},
        {u"cancel"_s, u"alice"_s},
        {u"short"_s, u"alice"_s},
        {u"recharge"_s, u"alice"_s},
        {u"buy-coins"_s, u"alice"_s},
        {u"expire"_s, u"system"_s},
        {u"sell"_s, u"alice"_s},
        {u"pre-sell"_s, u"alice"_s},
        {u"stop-targets"_s, u"alice"_s},
        {u"close-short"_s, u"alice"_s},
        {u"pre-sell-filled"_s, u"market"_s},
        {u"stop-profit"_s, u"market"_s},
    };
    EXPECT_EQ(actors, expected);

    // The first buy, by hand: 1000 × 9.00 = 9000.00 and 0.03% commission 2.70.
    m_db->read([&](sim::Transaction &tx) {
        // Figures are JSON in fen. Cash 10000000 is 100000.00, and the cost is 900000 + 270 =
        // 900270. Cash afterwards is 10000000 − 900270 = 9099730.
        sim::Statement row = tx.prepare("SELECT before, after FROM audit WHERE action = 'buy'");
        ASSERT_TRUE(row.step());
        EXPECT_EQ(row.text(0), uR"({"cash":10000000})"_s);
        EXPECT_EQ(row.text(1), uR"({"cash":9099730,"holdings":{"600000":{"cost":900270,"quantity":1000}}})"_s);
    });
    // Trail lines come in audit order. Each has a header, then indented "path old -> new" lines
    // for the figures it changed. The open-account header has no "from" address, while the buy
    // header has one.
    const QStringList lines = trail(account);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(u"alice account %1 open-account"_s.arg(freeAccount))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(u"\n    cash 0.00 -> 100000.00"_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(u"alice from 127.0.0.1 account %1 buy: 600000 甲股份 1000 @ 9.00"_s.arg(freeAccount)))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(u"\n    holdings/600000/quantity 0 -> 1000"_s)) << lines[1].toStdString();
    // By name: the user's own rows and those of both accounts.
    EXPECT_EQ(trail(u"alice"_s).size(), auditRows());
    EXPECT_TRUE(trail(u"nobody"_s).isEmpty());
}

TEST_F(Audit, AFigureChangedBehindTheRulesIsReported)
{
    sim::TradingEngine engine(*m_world);
    book(Book::LimitDown);
    // After this buy, cash is 100000.00 − 9002.70 = 90997.30. Every expected difference below
    // starts from that figure and from the 1000 shares costing 9002.70.
    ASSERT_TRUE(engine.buyNow(alice, idText(freeAccount), stock, u"1000"_s));
    ASSERT_EQ(check(), QStringList());

    const struct
    {
        const char *sql;
        QString difference;
    } cases[] = {
        {"UPDATE accounts SET cash = cash + 1 WHERE id = ?", u"cash is 90997.31, the audit log makes it 90997.30"_s},
        {"UPDATE accounts SET frozen = frozen + 500 WHERE id = ?", u"frozen is 5.00, the audit log makes it 0.00"_s},
        {"UPDATE holdings SET quantity = quantity + 100 WHERE account_id = ?",
         u"holdings/600000/quantity is 1100, the audit log makes it 1000"_s},
        {"DELETE FROM holdings WHERE account_id = ?",
         u"holdings/600000/cost is 0.00, the audit log makes it 9002.70"_s},
        {"INSERT INTO orders (account_id, code, name, side, price, quantity, created) "
         "VALUES (?, '600000', '甲股份', 'sell', 1000, 100, '')",
         u"/quantity is 100, the audit log makes it 0"_s},
    };
    for (const auto &tampering : cases) {
        const QStringList found = checkTampered(tampering.sql);
        ASSERT_FALSE(found.isEmpty()) << tampering.sql;
        // Each finding starts with "account N: " for the account whose figures differ.
        EXPECT_TRUE(found.first().startsWith(u"account %1: "_s.arg(freeAccount))) << found.first().toStdString();
        EXPECT_TRUE(found.join(u'\n').contains(tampering.difference)) << found.join(u'\n').toStdString();
    }
    // Clean again after every case, which shows each tampering was undone when Undo left the
    // write.
    EXPECT_EQ(check(), QStringList());

    // Trading on after a change behind the rules: the next row shows where the figures jumped, and the
    // difference stays (100 more at 9.00: 9000.00 + 2.70 commission).
    m_db->write([&](sim::Transaction &tx) {
        tx.prepare("UPDATE accounts SET cash = cash + 1 WHERE id = ?").bindAll(freeAccount).run();
    });
    // The buy costs 100 × 9.00 = 900.00 plus 0.27 commission. That leaves 90997.31 − 900.27 =
    // 90097.04 stored, against 90997.30 − 900.27 = 90097.03 by the log.
    ASSERT_TRUE(engine.buyNow(alice, idText(freeAccount), stock, u"100"_s));
    // The buy just made is the account's newest audit row. Its before-figures are the first that
    // disagree with the rows before it.
    const qint64 lastRow = scalar("SELECT MAX(id) FROM audit WHERE account_id = ?", freeAccount);
    EXPECT_EQ(
        check(),
        QStringList(
            {u"audit row %1 (account %2): cash was 90997.31 before it, the rows before it leave 90997.30"_s.arg(lastRow)
                 .arg(freeAccount),
             u"account %1: cash is 90097.04, the audit log makes it 90097.03"_s.arg(freeAccount)}));
}

TEST_F(Audit, StoredTextCannotForgeALineOfTheTrail)
{
    book(Book::LimitDown);
    const sim::Caller forger{alice.userId, alice.name, u"10.0.0.9\n#1 2026-02-25 10:00:00 bob"_s};
    ASSERT_TRUE(sim::TradingEngine(*m_world).buyNow(forger, idText(freeAccount), stock, u"100"_s));
    const QString last = trail(idText(freeAccount)).constLast();
    // section(u'\n', 0, 0) takes only the header line of the newest entry.
    EXPECT_TRUE(last.section(u'\n', 0, 0).contains(u"from 10.0.0.9\\u000a#1 2026-02-25 10:00:00 bob account"_s))
        << last.toStdString();
}

TEST_F(Audit, RowsCanBeNeitherChangedNorRemoved)
{
    const qint64 rows = auditRows();
    ASSERT_GT(rows, 0);
    // Both whole-table and single-row updates and deletes are tried. Each must throw DbError.
    for (const char *sql : {"UPDATE audit SET after = '{}'", "UPDATE audit SET actor = 'someone' WHERE id = 1",
                            "DELETE FROM audit", "DELETE FROM audit WHERE id = 1"}) {
        EXPECT_THROW(m_db->write([&](sim::Transaction &tx) { tx.exec(sql); }), sim::DbError) << sql;
    }
    // The row count is unchanged and the check is still clean, so none of the refused statements
    // left part of its change behind.
    EXPECT_EQ(auditRows(), rows);
    EXPECT_EQ(check(), QStringList());
}

TEST_F(Audit, ADatabaseFromBeforeTheLogCarriesItsFiguresOver)
{
    if (TestDatabase::onPostgres()) {
        GTEST_SKIP() << "a PostgreSQL database starts at the current schema: it has no earlier one to carry over";
    }
    sim::TradingEngine engine(*m_world);
    book(Book::LimitDown);
    ASSERT_TRUE(engine.buyNow(alice, idText(freeAccount), stock, u"1000"_s));
    book(Book::Calm);
    // The calm book leaves this pre-order waiting, so the migration must carry over a waiting
    // order's price.
    ASSERT_TRUE(engine.buyPre(alice, idText(freeAccount), stock, u"9.50"_s, u"100"_s));
    ASSERT_TRUE(engine.shortSell(alice, idText(vipAccount), stock, u"10.00"_s, u"100"_s));
    sim::Payments::buyCoins(*m_world, alice.userId, 5);
    // As the database was before the log: no table, an older schema version.
    m_db->write([](sim::Transaction &tx) {
        // Dropping the table and setting the schema version back makes the database look as it did
        // before the audit log, so migrate has to rebuild it.
        tx.exec("DROP TABLE audit");
        tx.exec("UPDATE meta SET value = '2' WHERE key = 'schema_version'");
    });

    EXPECT_EQ(sim::Schema::migrate(*m_db), 2);
    EXPECT_EQ(check(), QStringList());
    // The migration writes one carried-over row per subject: alice's user row, plus one row for
    // each of her two accounts.
    EXPECT_EQ(auditRows(), 3); // one user, two accounts
    const QString carried = trail(idText(freeAccount)).join(u'\n');
    EXPECT_TRUE(carried.contains(u"system account %1 carried-over"_s.arg(freeAccount))) << carried.toStdString();
    // Carried-over rows record the current figures as changes from 0. That covers holdings, the
    // waiting order's price, the VIP short and the user's coin points.
    EXPECT_TRUE(carried.contains(u"holdings/600000/quantity 0 -> 1000"_s)) << carried.toStdString();
    EXPECT_TRUE(carried.contains(u"/price 0.00 -> 9.50"_s)) << carried.toStdString();
    EXPECT_TRUE(trail(idText(vipAccount)).join(u'\n').contains(u"/quantity 0 -> 100"_s));
    EXPECT_TRUE(trail(u"alice"_s).join(u'\n').contains(u"points 0 -> 5"_s));
}

TEST_F(Audit, FiguresKeepEveryFenThroughTheirJson)
{
    // 100'000'000'000'000'001 lies above 2^53, so a double could not hold its last fen. The round
    // trip therefore shows the JSON keeps integers exactly, negative ones included.
    const sim::AuditLog::Figures figures = {
        {u"cash"_s, 100'000'000'000'000'001}, {u"frozen"_s, -7}, {u"holdings/600000/quantity"_s, 1'000'000'000}};
    EXPECT_EQ(sim::AuditLog::fromJson(sim::AuditLog::toJson(figures)), figures);
    // An empty object reads as empty Figures, not as a failure.
    EXPECT_EQ(sim::AuditLog::fromJson(u"{}"_s), sim::AuditLog::Figures());
    for (const QString &unreadable :
         {u""_s, u"[]"_s, u"{\"cash\":1.5}"_s, u"{\"cash\":\"1\"}"_s, u"{\"cash\":true}"_s, u"{\"cash\":"_s}) {
        EXPECT_EQ(sim::AuditLog::fromJson(unreadable), std::nullopt) << unreadable.toStdString();
    }
}

// The audit command takes one subject (an account number or a user name) or --check, but not both.
// It may be combined with --db but not with --listen. A bare --check, or --check=yes, is a usage
// error.
TEST(AuditCommand, TakesAnAccountOrUserOrTheCheck)
{
    const struct
    {
        QStringList arguments;
        int exitCode;
        QString subject;
        bool check;
    } cases[] = {
        {{u"audit"_s, u"10001"_s}, 0, u"10001"_s, false},
        {{u"audit"_s, u"alice"_s, u"--db"_s, u"x.db"_s}, 0, u"alice"_s, false},
        {{u"audit"_s, u"--check"_s}, 0, QString(), true},
        {{u"audit"_s}, sim::ServerOptions::UsageExitCode, {}, false},
        {{u"audit"_s, u"1"_s, u"2"_s}, sim::ServerOptions::UsageExitCode, {}, false},
        {{u"audit"_s, u"--check"_s, u"10001"_s}, sim::ServerOptions::UsageExitCode, {}, false},
        {{u"audit"_s, u"10001"_s, u"--listen"_s, u"0.0.0.0:1"_s}, sim::ServerOptions::UsageExitCode, {}, false},
        {{u"--check"_s}, sim::ServerOptions::UsageExitCode, {}, false},
        {{u"audit"_s, u"--check=yes"_s}, sim::ServerOptions::UsageExitCode, {}, false},
    };
    for (const auto &c : cases) {
        const auto parsed = sim::ServerOptions::parse(c.arguments, u"/nonexistent"_s);
        EXPECT_EQ(parsed.exitCode, c.exitCode) << c.arguments.join(u' ').toStdString();
        // The parsed options are only checked when parsing succeeded.
        if (c.exitCode == 0) {
            EXPECT_EQ(parsed.options.command, sim::ServerOptions::Command::Audit);
            EXPECT_EQ(parsed.options.auditSubject, c.subject);
            EXPECT_EQ(parsed.options.auditCheck, c.check);
        }
    }
}

} // namespace
