// Registration, log-in and the account figures.
#include "MembersFixture.h"
#include "Payments.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Every helper and member the tests use (addUser, as, accountsOf, snapshot, scalar, faultOf, m_db,
// m_world) comes from MembersFixture; the empty body only gives these tests a suite of their own.
class AccountsTest : public MembersFixture
{};

TEST_F(AccountsTest, LoginAnswersAccountsInDisplayOrderAndMembership)
{
    // Passing true makes the registration yield a second account, which the login lists after the
    // first; account ids are handed out from 10001 in the order the accounts are made.
    addUser(u"张三"_s, u"secret"_s, true);
    // as(QString()) acts as a caller with no logged-in user, the state in which a client sends
    // this login call.
    const auto info = as(QString())->checkLoginNew201003(u"张三"_s, u"secret"_s);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->errCode, 0);
    EXPECT_EQ(info->huiyuan_dengji, 1);
    EXPECT_EQ(info->dasai, 0);
    EXPECT_EQ(info->dasai_info, u""_s);
    // The account list is optional and is left empty on a refused login, so it is asserted present
    // before it is read.
    ASSERT_TRUE(info->acountList);
    ASSERT_EQ(info->acountList->size(), 2);
    EXPECT_EQ(info->acountList->at(0).accountID, 10001u);
    EXPECT_EQ(info->acountList->at(0).accountName, u"免费账户"_s);
    EXPECT_EQ(info->acountList->at(0).accountType, u"普通账户"_s);
    EXPECT_EQ(info->acountList->at(1).accountID, 10002u);
    EXPECT_EQ(info->acountList->at(1).accountType, u"VIP账户"_s);
}

TEST_F(AccountsTest, RefusedLoginsLookAlike)
{
    addUser(u"张三"_s);
    const auto wrongPassword = as(QString())->checkLoginNew201003(u"张三"_s, u"wrong"_s);
    const auto unknownUser = as(QString())->checkLoginNew201003(u"李四"_s, u"secret"_s);
    ASSERT_TRUE(wrongPassword && unknownUser);
    EXPECT_NE(wrongPassword->errCode, 0);
    // The two refusals must compare equal in every field, so a caller cannot tell an unknown name
    // from a wrong password by any part of the answer.
    EXPECT_EQ(*wrongPassword, *unknownUser);
    EXPECT_EQ(wrongPassword->information, u"用户名或密码错误。"_s);
    EXPECT_FALSE(wrongPassword->acountList);

    // An empty password is refused like a wrong one and never matches the stored hash.
    const auto empty = as(QString())->checkLoginNew201003(u"张三"_s, QString());
    EXPECT_NE(empty->errCode, 0);
    // The older login call signals refusal with an empty answer instead of an error code.
    EXPECT_TRUE(as(QString())->checkLogin(u"张三"_s, u"wrong"_s).isEmpty());
}

TEST_F(AccountsTest, RegistryValidatesNames)
{
    // nameProblem returns empty text for an accepted name and the reason otherwise; 20 characters
    // pass and 21 fail, and every kind of space, tab or invisible character is refused.
    const struct
    {
        QString name;
        bool accepted;
    } cases[] = {
        {u"张三"_s, true},           {u"trader_01"_s, true},     {QString(20, u'甲'), true}, {QString(), false},
        {QString(21, u'甲'), false}, {u"张 三"_s, false},        {u"张\u3000三"_s, false},   {u"a\tb"_s, false},
        {u"a\u200Bb"_s, false},      {u"笑\U0001F600"_s, false}, // no GBK code
    };
    for (const auto &c : cases) {
        EXPECT_EQ(sim::UserRegistry::nameProblem(c.name).isEmpty(), c.accepted) << c.name.toStdString();
    }
    // addUser applies the same checks and throws std::invalid_argument, both for a bad name and
    // for an empty password.
    EXPECT_THROW(addUser(u"a b"_s), std::invalid_argument);
    EXPECT_THROW(addUser(u"张三"_s, QString()), std::invalid_argument);
}

TEST_F(AccountsTest, TakenNamesAreRefusedWithoutTouchingAccounts)
{
    addUser(u"Alice"_s);
    // Names are compared without regard to case, so "alice" is refused once "Alice" exists, with a
    // message holding the fixed phrase checked below.
    for (const QString &name : {u"Alice"_s, u"alice"_s}) {
        try {
            addUser(name);
            ADD_FAILURE() << "registered twice: " << name.toStdString();
        } catch (const std::invalid_argument &refusal) {
            EXPECT_TRUE(QString::fromUtf8(refusal.what()).contains(u"已被注册"_s));
        }
    }
    // With id >= 0 every account row is counted: still one, so a refused registration creates no
    // account before the name check fails.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM accounts WHERE id >= ?", 0), 1);
    addUser(u"Bob"_s);
    // The two refusals used up no account number, so the next user still receives 10002.
    EXPECT_EQ(accountsOf(u"Bob"_s), QList<qint64>{10002});
}

TEST_F(AccountsTest, PasswordChangeNeedsTheOldPassword)
{
    addUser(u"张三"_s, u"secret"_s);
    // A wrong old password throws and leaves the stored hash unchanged, so the old password still
    // works for the change on the next line.
    EXPECT_THROW(sim::UserRegistry::changePassword(*m_world, u"张三"_s, u"wrong"_s, u"newpass"_s),
                 std::invalid_argument);
    sim::UserRegistry::changePassword(*m_world, u"张三"_s, u"secret"_s, u"newpass"_s);
    EXPECT_FALSE(sim::UserRegistry::verify(*m_world, u"张三"_s, u"secret"_s));
    EXPECT_TRUE(sim::UserRegistry::verify(*m_world, u"张三"_s, u"newpass"_s));
}

// A hash stored by an earlier version (64 MiB Argon2id of "secret1") still logs in, and is replaced by one of
// today's parameters on that login; a wrong password leaves it alone.
TEST_F(AccountsTest, EarlierPasswordHashesLogInAndAreReplaced)
{
    // The user is registered with another password and then given an earlier-version hash
    // directly, so only that hash can match "secret1".
    const qint64 id = addUser(u"张三"_s, u"other"_s);
    const QString earlier =
        u"$argon2id$v=19$m=65536,t=2,p=1$t1L5eVgLODfHE06doeLMLw$WaK+78oUY7hkchlKqcunRkFbR17dr1WfAvYyTBPKId0"_s;
    auto storedHash = [&] {
        return m_db->read([&](sim::Transaction &tx) {
            sim::Statement hash = tx.prepare("SELECT password_hash FROM users WHERE id = ?");
            hash.bindAll(id);
            return hash.step() ? hash.text(0) : QString();
        });
    };
    m_db->write([&](sim::Transaction &tx) {
        tx.prepare("UPDATE users SET password_hash = ? WHERE id = ?").bindAll(earlier, id).run();
    });
    // A failed verify must not rewrite the hash, which the unchanged stored text proves.
    EXPECT_FALSE(sim::UserRegistry::verify(*m_world, u"张三"_s, u"secret2"_s));
    EXPECT_EQ(storedHash(), earlier);

    // verify returns the user's id on success and, in the same call, stores a new hash made with
    // the current parameters.
    EXPECT_EQ(sim::UserRegistry::verify(*m_world, u"张三"_s, u"secret1"_s), id);
    const QString replaced = storedHash();
    EXPECT_NE(replaced, earlier);
    EXPECT_FALSE(m_world->hasher.needsRehash(replaced));
    // Logging in with the replaced hash works and writes nothing more, since that hash no longer
    // needs rehashing.
    EXPECT_EQ(sim::UserRegistry::verify(*m_world, u"张三"_s, u"secret1"_s), id);
    EXPECT_EQ(storedHash(), replaced);
}

TEST_F(AccountsTest, FreshAccountHasItsOpeningCapitalAndNoGains)
{
    addUser(u"张三"_s);
    // The account id is passed as text; the figures come back formatted in yuan with two decimals.
    const auto d = as(u"张三"_s)->Accountquery_detail(u"10001"_s);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->id, u"10001"_s);
    EXPECT_EQ(d->loginName, u"张三"_s);
    EXPECT_EQ(d->xianjinyue.text(), u"100000.00"_s);
    EXPECT_EQ(d->gupiaoshizhi.text(), u"0.00"_s);
    EXPECT_EQ(d->gushishizhi.text(), u"100000.00"_s);
    EXPECT_EQ(d->zongzichan.text(), u"100000.00"_s);
    EXPECT_EQ(d->dongjiezijin.text(), u"0.00"_s);
    EXPECT_EQ(d->yingkuizonge.text(), u"0.00"_s);
    // With no recorded closes, each earlier period falls back to the opening capital, so every
    // period's value equals it and every gain is zero.
    for (const auto *value :
         {&d->zuotianshizhi, &d->shangzhoushizhi, &d->shangyueshizhi, &d->shangjishizhi, &d->shangnianshizhi}) {
        EXPECT_EQ(value->text(), u"100000.00"_s);
    }
    for (const auto *gain :
         {&d->jinrishouyi, &d->jinzhoushouyi, &d->jinyueshouyi, &d->jinjishouyi, &d->jinnianshouyi}) {
        EXPECT_EQ(gain->text(), u"0.00"_s);
    }
    EXPECT_EQ(d->jintianpaihang, 1);
    EXPECT_EQ(d->kaihujine, 100000);
    EXPECT_TRUE(d->kaihuriqi.text().startsWith(u"2026-12-09T00:00:00"_s)) << d->kaihuriqi.text().toStdString();
    EXPECT_EQ(d->huiyuanjibie, u"普通会员"_s);
    EXPECT_EQ(d->tuantimingcheng, u""_s);
}

TEST_F(AccountsTest, GainsStartFromTheLastCloseBeforeEachPeriodAndRankPerPeriod)
{
    addUser(u"甲"_s);
    addUser(u"乙"_s);
    const qint64 a = accountsOf(u"甲"_s).front();
    const qint64 b = accountsOf(u"乙"_s).front();
    // Today is Wednesday 2026-12-09: the week began on Monday the 7th, the month on the 1st.
    snapshot(a, u"2026-11-30"_s, 80'000'00);
    snapshot(a, u"2026-12-04"_s, 90'000'00);
    snapshot(a, u"2026-12-08"_s, 95'000'00);
    snapshot(b, u"2025-12-31"_s, 50'000'00);
    snapshot(b, u"2026-12-08"_s, 100'000'00);

    const auto d = as(u"甲"_s)->Accountquery_detail(idText(a));
    ASSERT_TRUE(d);
    // Traced for the first account: day 100000 − 95000 = 5000, week 100000 − 90000 = 10000, month
    // 100000 − 80000 = 20000.
    EXPECT_EQ(d->zuotianshizhi.text(), u"95000.00"_s);
    EXPECT_EQ(d->jinrishouyi.text(), u"5000.00"_s);
    EXPECT_EQ(d->shangzhoushizhi.text(), u"90000.00"_s);
    EXPECT_EQ(d->jinzhoushouyi.text(), u"10000.00"_s);
    EXPECT_EQ(d->shangyueshizhi.text(), u"80000.00"_s);
    EXPECT_EQ(d->jinyueshouyi.text(), u"20000.00"_s);
    EXPECT_EQ(d->shangjishizhi.text(), u"100000.00"_s); // no close before October: the opening capital
    EXPECT_EQ(d->jinjishouyi.text(), u"0.00"_s);

    const auto e = as(u"甲"_s)->Accountquery_detail(idText(b));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->jinnianshouyi.text(), u"50000.00"_s);
    // Today the first account gains 5000 against the second's 0 and ranks first; over the year it
    // gains 0 against the second's 50000 and ranks second.
    EXPECT_EQ(std::pair(d->jintianpaihang, e->jintianpaihang), std::pair(1, 2));
    EXPECT_EQ(std::pair(d->jinnianpaihang, e->jinnianpaihang), std::pair(2, 1));
}

TEST_F(AccountsTest, PositionsCountAtTheLastPrice)
{
    addUser(u"甲"_s);
    const qint64 a = accountsOf(u"甲"_s).front();
    const QString code = m_universe->stocks().front().code;
    const auto quote = m_market->quote(code, m_clock->now());
    ASSERT_TRUE(quote);
    m_db->write([&](sim::Transaction &tx) {
        // 5,000,000 fen of cash and 100,000 fen frozen (1000.00), plus 1000 shares valued at the
        // quote's last price.
        tx.prepare("UPDATE accounts SET cash = 5000000, frozen = 100000 WHERE id = ?").bindAll(a).run();
        tx.prepare("INSERT INTO holdings (account_id, code, name, quantity, cost, first_price, opened) "
                   "VALUES (?, ?, ?, 1000, 1000, 1000, ?)")
            .bindAll(a, code, quote->name, sim::Formatting::nowText(*m_world))
            .run();
    });
    const auto d = as(u"甲"_s)->Accountquery_detail(idText(a));
    ASSERT_TRUE(d);
    const qint64 stocks = quote->lastFen * 1000;
    EXPECT_EQ(d->gupiaoshizhi.text(), sim::Formatting::fenText(stocks));
    EXPECT_EQ(d->dongjiezijin.text(), u"1000.00"_s);
    // Frozen cash still counts toward the total, and the overall gain is that total less the
    // 10,000,000 fen opening capital.
    EXPECT_EQ(d->zongzichan.text(), sim::Formatting::fenText(5'000'000 + 100'000 + stocks));
    EXPECT_EQ(d->yingkuizonge.text(), sim::Formatting::fenText(5'000'000 + 100'000 + stocks - 10'000'000));
}

TEST_F(AccountsTest, RechargedCashIsNoGain)
{
    addUser(u"甲"_s, u"secret"_s, true);
    const qint64 vip = accountsOf(u"甲"_s).at(1);
    const qint64 user = scalar("SELECT user_id FROM accounts WHERE id = ?", vip);
    // The recharge shows as 20000 in both recharge totals and is held out of the gains, so cash
    // rises to 1020000.00 while the day's gain and the overall gain stay 0.00.
    sim::Payments::rechargeCash(*m_world, user, vip, 10);
    const auto d = as(u"甲"_s)->Accountquery_detail(idText(vip));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->xianjinyue.text(), u"1020000.00"_s);
    EXPECT_EQ(d->jinrishouyi.text(), u"0.00"_s);
    EXPECT_EQ(d->yingkuizonge.text(), u"0.00"_s);
    EXPECT_EQ(d->jintianchongzhi, 20000);
    EXPECT_EQ(d->jinnianchongzhi, 20000);
    // Only VIP accounts take cash.
    EXPECT_THROW(sim::Payments::rechargeCash(*m_world, user, accountsOf(u"甲"_s).front(), 10), std::invalid_argument);
}

TEST_F(AccountsTest, BadAccountArgumentsAreRefused)
{
    addUser(u"张三"_s);
    auto service = as(u"张三"_s);
    // Malformed ids, such as non-numeric or negative ones, raise a soap:Sender fault, while a
    // well-formed id that matches no account gets an empty answer.
    EXPECT_EQ(faultOf([&] { service->Accountquery_detail(u"abc"_s); }), u"soap:Sender"_s);
    EXPECT_EQ(faultOf([&] { service->getAccountInfoByID(u"-3"_s); }), u"soap:Sender"_s);
    EXPECT_FALSE(service->Accountquery_detail(u"99999"_s));
    EXPECT_FALSE(service->getAccountInfoByID(u"99999"_s));
    EXPECT_TRUE(service->getAccountInfoList(u"nobody"_s).isEmpty());
    // A caller with no logged-in user is refused with a fault rather than given an answer.
    EXPECT_EQ(faultOf([&] { as(QString())->Accountquery_detail(u"10001"_s); }), u"soap:Sender"_s);
    EXPECT_EQ(faultOf([&] { service->getHuiYuanDengJi20090606(u"nobody"_s); }), u"soap:Sender"_s);
    // A user registered without the third argument reports level "0".
    EXPECT_EQ(service->getHuiYuanDengJi20090606(u"张三"_s), u"0"_s);
}

} // namespace
