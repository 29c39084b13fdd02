// The group information dialog: loading the administered group, the contest period checks and its save,
// recounting the members, and what a failed step leaves in the dialog and in the login state, against a real
// simserver (and a scripted proxy for the failures it cannot produce).
#include "DialogHarness.h"
#include "GroupRegistry.h"
#include "TfrmGroupInfo.h"
#include "UserRegistry.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Status the dialog shows after a successful load; open() waits for it by default and the refresh
// test waits for it again after the recount.
const QString Loaded = u"获取团体数据 成功。"_s;
// The fixture's clock is 2026-12-09; the client's today is pinned to the same day.
const QDate Today(2026, 12, 9);

// Reads the service value as UTC and takes its calendar day, so a period stored as midnight UTC
// compares equal to a plain QDate whatever the machine's time zone is.
QDate wireDay(const NS_service::TXSDateTime &value)
{
    return value.toDateTime(QTimeZone::utc()).toUTC().date();
}

} // namespace

class GroupInfoTest : public SimServerTest
{
protected:
    /// A new teacher administering a new group of 1 to 31 December.
    void SetUp() override
    {
        SimServerTest::SetUp();
        m_admin = addUser(u"laoshi"_s, u"secret1"_s);
        sim::World &world = s_server->world();
        // The registry needs the numeric user id; the optional is dereferenced because addUser has
        // just created this name.
        const qint64 adminId =
            world.db.read([&](sim::Transaction &tx) { return *sim::UserRegistry::userId(tx, m_admin); });
        // The name carries the admin's name as a suffix, and OpensOnTheServicesRecordOfTheGroup
        // expects exactly this text back in textBox_name.
        m_group =
            sim::GroupRegistry::create(world, adminId, u"二班"_s + m_admin, QDate(2026, 12, 1), QDate(2026, 12, 31));
        m_harness = std::make_unique<DialogHarness<TfrmGroupInfo>>(*s_server, m_admin, u"secret1"_s);
    }

    // The login state the dialog reads on load and writes on save; tests set or reset adminGroup
    // before open() to choose what the dialog starts from.
    Option::OperatorInfo &info() { return m_harness->login.client.operatorInfo; }

    /// Opens the dialog with today pinned and waits for the load to end with `status`.
    TfrmGroupInfo &open(const QString &status = Loaded)
    {
        TfrmGroupInfo &dialog = m_harness->create(false);
        // Pinned before show(), so every period check the dialog makes compares against 2026-12-09
        // rather than the machine's date.
        dialog.today = [] { return Today; };
        dialog.show();
        EXPECT_TRUE(m_harness->waitForStatus(status)) << m_harness->status().toStdString();
        // The load's own calls are dropped, so each test's expectation on script.calls covers only
        // what follows; the refusal cases rely on this to expect an empty list.
        m_harness->script.calls.clear();
        return dialog;
    }

    void setPeriod(QDate start, QDate end)
    {
        m_harness->widget<QDateEdit>(u"dateTimePicker1"_s)->setDate(start);
        m_harness->widget<QDateEdit>(u"dateTimePicker2"_s)->setDate(end);
    }
    QString field(const QString &name) { return m_harness->widget<QLineEdit>(name)->text(); }
    QPushButton *button(const QString &name) { return m_harness->widget<QPushButton>(name); }

    /// Approves a new member's free account into the group.
    void addMember()
    {
        const QString member = addUser(u"xuesheng"_s, u"secret1"_s);
        s_server->world().db.write([&](sim::Transaction &tx) {
            // Puts the member's lowest-numbered account, their first one, into the group with
            // group_pass 2; the refresh test shows two such rows recount to 2.
            tx.prepare("UPDATE accounts SET group_id = ?, group_pass = 2 WHERE id = (SELECT MIN(a.id) FROM "
                       "accounts a JOIN users u ON u.id = a.user_id WHERE u.name = ?)")
                .bindAll(m_group, member)
                .run();
        });
    }

    QString m_admin;
    qint64 m_group = 0;
    std::unique_ptr<DialogHarness<TfrmGroupInfo>> m_harness;
};

TEST_F(GroupInfoTest, OpensOnTheServicesRecordOfTheGroup)
{
    // With no group held, the dialog can only fill adminGroup from the service's answer.
    info().adminGroup.reset();
    open();
    ASSERT_TRUE(info().adminGroup);
    EXPECT_EQ(info().adminGroup->GroupID, QString::number(m_group));
    EXPECT_EQ(field(u"textBox_name"_s), u"二班"_s + m_admin);
    // textBox1 shows the member count, 0 for a group just created.
    EXPECT_EQ(field(u"textBox1"_s), u"0"_s);
    EXPECT_EQ(m_harness->widget<QDateEdit>(u"dateTimePicker1"_s)->date(), QDate(2026, 12, 1));
    EXPECT_EQ(m_harness->widget<QDateEdit>(u"dateTimePicker2"_s)->date(), QDate(2026, 12, 31));
    EXPECT_TRUE(button(u"button_ok"_s)->isEnabled());
    EXPECT_TRUE(button(u"BitBtn1"_s)->isEnabled());
}

TEST_F(GroupInfoTest, RefreshRecountsThenReloadsTheGroup)
{
    open();
    // Members are written straight into the store after the load, so the shown 0 can only become 2
    // through the recount.
    addMember();
    addMember();
    button(u"BitBtn1"_s)->click();
    EXPECT_TRUE(m_harness->waitForStatus(Loaded));
    // Recount first and reload second; in the other order the reload would still bring the old
    // count.
    EXPECT_EQ(m_harness->script.calls, (QStringList{u"Group_Update_groupcount"_s, u"Group_getGroupByAdminName"_s}));
    EXPECT_EQ(m_harness->script.lastArguments(u"Group_Update_groupcount"_s), QStringList{QString::number(m_group)});
    EXPECT_EQ(field(u"textBox1"_s), u"2"_s);
    EXPECT_EQ(info().adminGroup->groupcount, 2);
    EXPECT_TRUE(button(u"BitBtn1"_s)->isEnabled());
}

TEST_F(GroupInfoTest, APeriodStartingBeforeTodayOrEndingBeforeItsStartIsRefusedWithoutACall)
{
    struct Case
    {
        const char *name;
        QDate start, end;
        QString status;
    };
    // With today at 2026-12-09, a start after its end gets the order message even when both days
    // are past, so that check runs first; 12-08 to 12-08 passes the order check and is refused
    // only because it starts before today.
    const Case cases[] = {
        {"start after end", QDate(2026, 12, 20), QDate(2026, 12, 19), u"开始时间不能大于结束时间"_s},
        {"start after end, both past", QDate(2026, 12, 5), QDate(2026, 12, 4), u"开始时间不能大于结束时间"_s},
        {"ends yesterday", QDate(2026, 12, 8), QDate(2026, 12, 8), u"比赛时间设定有误"_s},
        {"started yesterday", QDate(2026, 12, 8), QDate(2026, 12, 16), u"比赛时间设定有误"_s},
    };
    TfrmGroupInfo &dialog = open();
    // Snapshot of the held group, so each refusal can be shown to leave the login state untouched.
    const NS_service::GroupInfo before = *info().adminGroup;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setPeriod(c.start, c.end);
        button(u"button_ok"_s)->click();
        EXPECT_EQ(m_harness->status(), c.status);
        EXPECT_TRUE(m_harness->script.calls.isEmpty());
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(*info().adminGroup, before);
    }
}

TEST_F(GroupInfoTest, APeriodFromTodaySavesClosesAndReachesTheService)
{
    open();
    // A start equal to today is accepted; the check refuses only earlier days. Today plus 7 is
    // 2026-12-16.
    setPeriod(Today, Today.addDays(7));
    button(u"button_ok"_s)->click();
    EXPECT_EQ(m_harness->status(), u"团体数据更新...完成。"_s);
    EXPECT_EQ(m_harness->script.calls, QStringList{u"Group_modifyGroup"_s});
    // The closed dialog may already be deleted, so the pointer is checked before its visibility.
    EXPECT_TRUE(!m_harness->dialog || !m_harness->dialog->isVisible());
    EXPECT_EQ(wireDay(info().adminGroup->startTime), Today);
    EXPECT_EQ(wireDay(info().adminGroup->endTime), QDate(2026, 12, 16));

    // login.direct goes past the script to what the simserver actually stored.
    const auto stored = m_harness->login.direct->Group_getGroupByAdminName(m_admin);
    ASSERT_TRUE(stored);
    EXPECT_EQ(wireDay(stored->startTime), Today);
    EXPECT_EQ(wireDay(stored->endTime), QDate(2026, 12, 16));
    EXPECT_EQ(stored->GroupName, u"二班"_s + m_admin);
}

TEST_F(GroupInfoTest, AFailedSaveKeepsTheDialogOpenAndTheLoginStateAsItWas)
{
    struct Case
    {
        const char *name;
        std::function<void(ServiceScript &)> fail;
        QString status;
    };
    // An answer of false is a refusal, a failure flagged false is a service fault, and one flagged
    // true is a transport failure; only the transport case shows the network text instead of the
    // update message.
    const Case cases[] = {
        {"refused", [](ServiceScript &s) { s.answers[u"Group_modifyGroup"_s] = false; }, u"团体数据更新...失败。"_s},
        {"fault", [](ServiceScript &s) { s.failures[u"Group_modifyGroup"_s] = false; }, u"团体数据更新...失败。"_s},
        {"network", [](ServiceScript &s) { s.failures[u"Group_modifyGroup"_s] = true; },
         NS_service::networkFailureText()},
    };
    TfrmGroupInfo &dialog = open();
    const NS_service::GroupInfo before = *info().adminGroup;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both maps are cleared so a case's failure does not carry into the next one.
        m_harness->script.answers.clear();
        m_harness->script.failures.clear();
        c.fail(m_harness->script);
        // 2026-12-10 to 2026-12-19 passes both period checks, so every case reaches the save call.
        setPeriod(Today.addDays(1), Today.addDays(10));
        button(u"button_ok"_s)->click();
        EXPECT_EQ(m_harness->status(), c.status);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(button(u"button_ok"_s)->isEnabled());
        // The held group keeps its old period, so the new one is copied in only after a successful
        // save.
        EXPECT_EQ(*info().adminGroup, before);
    }
    // The service still holds the old period.
    const auto stored = m_harness->login.direct->Group_getGroupByAdminName(m_admin);
    ASSERT_TRUE(stored);
    EXPECT_EQ(wireDay(stored->startTime), QDate(2026, 12, 1));
}

TEST_F(GroupInfoTest, NoAnswerKeepsThePreviousRecord)
{
    // The login state still holds the group while the service no longer names one, or cannot be reached.
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "network" : "no group");
        m_harness->script.answers.clear();
        m_harness->script.failures.clear();
        if (network) {
            m_harness->script.failures[u"Group_getGroupByAdminName"_s] = true;
        } else {
            // An empty optional means the service names no group for this admin, which is distinct
            // from the transport failure of the other case.
            m_harness->script.answers[u"Group_getGroupByAdminName"_s] = std::optional<NS_service::GroupInfo>();
        }
        NS_service::GroupInfo held;
        held.GroupID = QString::number(m_group);
        held.GroupName = u"旧名"_s;
        held.groupcount = 5;
        // The held dates differ from the service's 1 to 31 December, so the pickers can only show
        // them if the held record was kept; picker2 is checked against the 20th.
        held.startTime = NS_service::TXSDateTime(u"2026-12-10T00:00:00Z"_s);
        held.endTime = NS_service::TXSDateTime(u"2026-12-20T00:00:00Z"_s);
        info().adminGroup = held;
        open(network ? NS_service::networkFailureText() : u"获取团体数据...失败。"_s);
        EXPECT_EQ(*info().adminGroup, held);
        EXPECT_EQ(field(u"textBox_name"_s), u"旧名"_s);
        EXPECT_EQ(field(u"textBox1"_s), u"5"_s);
        EXPECT_EQ(m_harness->widget<QDateEdit>(u"dateTimePicker2"_s)->date(), QDate(2026, 12, 20));
        // Save stays enabled because a group is still held, even though the load failed.
        EXPECT_TRUE(button(u"button_ok"_s)->isEnabled());
    }
}

TEST_F(GroupInfoTest, WithoutAnyGroupSaveAndRefreshAreDisabled)
{
    // Neither the service nor the login state has a group, so there is nothing to save or recount.
    m_harness->script.answers[u"Group_getGroupByAdminName"_s] = std::optional<NS_service::GroupInfo>();
    info().adminGroup.reset();
    open(u"获取团体数据...失败。"_s);
    EXPECT_FALSE(info().adminGroup);
    EXPECT_FALSE(button(u"button_ok"_s)->isEnabled());
    EXPECT_FALSE(button(u"BitBtn1"_s)->isEnabled());
    EXPECT_EQ(field(u"textBox_name"_s), QString());
}
