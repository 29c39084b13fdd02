// Registering a contest's students at once: names, accounts and audit rows as one registration each, across
// batches; names taken already are kept; bad names or passwords write nothing; starter holdings are bought
// the trading morning before and can be sold at once.
#include "BulkRegistration.h"

#include "AuditLog.h"
#include "Caller.h"
#include "MembersFixture.h"
#include "Reconciliation.h"
#include "StarterHoldings.h"
#include "TradingEngine.h"
#include "UserRegistry.h"

#include <stdexcept>

using namespace Qt::StringLiterals;
using sim::BulkRegistration;

namespace {

class Students : public MembersFixture
{
protected:
    // Counts every user row with an id above 0.
    qint64 users() { return scalar("SELECT COUNT(*) FROM users WHERE id > ?", 0); }
    bool canLogIn(const QString &name, const QString &password)
    {
        // Login succeeds when verify returns a value.
        return sim::UserRegistry::verify(*m_world, name, password).has_value();
    }
};

// Four digits are the minimum. With 20000 students the count has five digits, so 7 becomes s00007,
// and 100000 gives six digits.
TEST(StudentNames, PadTheNumberToFourDigitsOrToTheCount)
{
    const struct
    {
        int number, count;
        QString name;
    } cases[] = {
        {1, 1, u"s0001"_s},      {42, 2000, u"s0042"_s},      {9999, 9999, u"s9999"_s},
        {7, 20000, u"s00007"_s}, {12345, 20000, u"s12345"_s}, {1, 100000, u"s000001"_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(BulkRegistration::studentName(u"s"_s, c.number, c.count), c.name) << c.number << " of " << c.count;
    }
}

TEST_F(Students, EveryStudentGetsWhatARegistrationGivesAcrossBatches)
{
    // Two more than a batch, so the work spans two batches. The callback hears the running total
    // after each one: BatchSize, then count.
    const int count = BulkRegistration::BatchSize + 2;
    QList<int> heard;
    const BulkRegistration::Outcome outcome =
        BulkRegistration::add(*m_world, u"c"_s, count, u"contest1"_s, false, [&](int done) { heard.append(done); });
    EXPECT_EQ(outcome.created, count);
    EXPECT_EQ(outcome.existing, 0);
    EXPECT_EQ(heard, QList<int>({BulkRegistration::BatchSize, count}));
    EXPECT_EQ(users(), count);
    // Each a free account of 100,000.00, and each hash its own (its own salt).
    EXPECT_EQ(
        scalar("SELECT COUNT(*) FROM accounts WHERE type = '普通账户' AND cash = opening AND cash = ?", 100'000'00),
        count);
    // Every student has the same password, yet every hash differs, because each hash carries its
    // own salt.
    EXPECT_EQ(scalar("SELECT COUNT(DISTINCT password_hash) FROM users WHERE id > ?", 0), count);
    EXPECT_EQ(accountsOf(u"c0001"_s).size(), 1);
    EXPECT_EQ(accountsOf(u"c0502"_s).size(), 1);
    EXPECT_TRUE(canLogIn(u"c0502"_s, u"contest1"_s));
    EXPECT_FALSE(canLogIn(u"c0502"_s, u"contest2"_s));
    // c0502 exists and c0503 does not, so count is 502 here and BatchSize is 500.
    EXPECT_TRUE(accountsOf(u"c0503"_s).isEmpty());
    // The audit log and the books add up as after single registrations.
    m_db->read([](sim::Transaction &tx) {
        EXPECT_EQ(sim::AuditLog::check(tx), QStringList());
        EXPECT_TRUE(sim::Reconciliation::check(tx).reconciled());
    });
}

TEST_F(Students, MembersGetAVipAccountToo)
{
    // With the member flag set, each student gets a VIP account besides the free one, at user
    // level 1.
    BulkRegistration::add(*m_world, u"v"_s, 2, u"contest1"_s, true);
    EXPECT_EQ(accountsOf(u"v0002"_s).size(), 2);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM users WHERE level = ?", 1), 2);
}

TEST_F(Students, NamesTakenInAnyCaseAreKeptAndASecondRunCompletesTheFirst)
{
    // The name is taken in upper case. stu0002 matches it regardless of case, so it counts as
    // existing: its password stays and no lower-case user is made.
    addUser(u"STU0002"_s, u"his own"_s);
    BulkRegistration::Outcome outcome = BulkRegistration::add(*m_world, u"stu"_s, 3, u"contest1"_s, false);
    EXPECT_EQ(outcome.created, 2);
    EXPECT_EQ(outcome.existing, 1);
    EXPECT_TRUE(canLogIn(u"STU0002"_s, u"his own"_s));
    EXPECT_TRUE(accountsOf(u"stu0002"_s).isEmpty());

    // The second run finds stu0001, STU0002 and stu0003 already there and creates only stu0004 and
    // stu0005.
    outcome = BulkRegistration::add(*m_world, u"stu"_s, 5, u"contest1"_s, false);
    EXPECT_EQ(outcome.created, 2);
    EXPECT_EQ(outcome.existing, 3);
    EXPECT_EQ(users(), 5);
    EXPECT_TRUE(canLogIn(u"stu0005"_s, u"contest1"_s));
}

TEST_F(Students, BadNamesOrPasswordsWriteNothing)
{
    const struct
    {
        QString prefix;
        QString password;
    } cases[] = {
        {u"a b"_s, u"contest1"_s},
        {u"sixteen-letters!"_s, u"contest1"_s}, // 16 + 5 digits for 10,000 students: past 20 characters
        {u"ok"_s, QString()},
        {u"ok"_s, QString(sim::UserRegistry::MaxPasswordLength + 1, u'x')},
    };
    for (const auto &c : cases) {
        EXPECT_THROW(BulkRegistration::add(*m_world, c.prefix, 10000, c.password, false), std::invalid_argument)
            << c.prefix.toStdString();
    }
    // Each refusal throws before any user is written, so no user exists at all.
    EXPECT_EQ(users(), 0);
}

TEST(StarterHoldingsMorning, IsTheLastWeekdayBefore)
{
    const struct
    {
        QDate today, bought;
    } cases[] = {
        {QDate(2026, 12, 9), QDate(2026, 12, 8)}, // Wednesday: Tuesday
        {QDate(2026, 12, 7), QDate(2026, 12, 4)}, // Monday: Friday
        {QDate(2026, 12, 6), QDate(2026, 12, 4)}, // Sunday: Friday
    };
    // The result is the last weekday before the given date, at 10:00, at UTC+8.
    for (const auto &c : cases) {
        const QDateTime morning = sim::StarterHoldings::buyingMorning(c.today);
        EXPECT_EQ(morning.date(), c.bought) << c.today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(morning.time(), QTime(10, 0));
        EXPECT_EQ(morning.offsetFromUtc(), 8 * 3600);
    }
}

TEST_F(Students, StarterHoldingsAreBoughtTheMorningBeforeAndSellToday)
{
    const BulkRegistration::Outcome outcome = BulkRegistration::add(*m_world, u"h"_s, 2, u"contest1"_s, false);
    ASSERT_EQ(outcome.users.size(), 2u);
    EXPECT_EQ(outcome.users[1].second, u"h0002"_s);
    const QDateTime today = m_clock->now();
    const QDateTime morning = sim::StarterHoldings::buyingMorning(tradingMorning().date());
    // The clock is fixed at that morning for the quotes and purchases, then set back to today
    // before the sale.
    m_clock->setFixed(morning);
    const QStringList codes = sim::StarterHoldings::codes(*m_market, morning);
    ASSERT_EQ(codes.size(), 3);
    for (const auto &[id, name] : outcome.users) {
        EXPECT_EQ(sim::StarterHoldings::buy(*m_world, id, name, codes), 3);
    }
    m_clock->setFixed(today);

    // Bought that morning, and settled.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM holdings WHERE bought_today = 0 AND quantity >= ?", 100), 6);
    m_db->read([&](sim::Transaction &tx) {
        sim::Statement rows = tx.prepare("SELECT COUNT(*) FROM trades WHERE substr(time, 1, 10) = ?");
        // The trade time is compared by its first ten characters against the morning's UTC date.
        // 10:00 at UTC+8 is 02:00 UTC, which falls on the same date.
        rows.bindAll(morning.toUTC().date().toString(Qt::ISODate));
        rows.step();
        EXPECT_EQ(rows.int64(0), 6);
    });
    const qint64 account = accountsOf(u"h0001"_s).at(0);
    const sim::Caller student{outcome.users[0].first, u"h0001"_s, u"127.0.0.1"_s};
    // The holding settled the day before, so it sells at once.
    EXPECT_TRUE(sim::TradingEngine(*m_world).sellNow(student, idText(account), codes[0], u"100"_s));
    m_db->read([](sim::Transaction &tx) {
        EXPECT_EQ(sim::AuditLog::check(tx), QStringList());
        EXPECT_TRUE(sim::Reconciliation::check(tx).reconciled());
    });
}

} // namespace
