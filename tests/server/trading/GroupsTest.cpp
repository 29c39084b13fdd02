// Groups: creation by a teacher, applications, approvals, leaving, the administrator's rights and the
// group's data as records and data sets.
#include "GroupRegistry.h"
#include "MembersFixture.h"

#include <pugixml.hpp>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Every test starts from the same state: a teacher who owns one group, two users who are not yet
// members, and the group and pupil account ids kept as text, the form that the service calls take.
class GroupsTest : public MembersFixture
{
protected:
    // Creating the group makes the teacher its administrator. The tests find the group by the
    // teacher's name, and CreationRefusals checks that creation sets is_teacher to 1.
    void SetUp() override
    {
        MembersFixture::SetUp();
        const qint64 teacher = addUser(u"王老师"_s);
        addUser(u"小明"_s);
        addUser(u"小红"_s);
        const QDate today = m_clock->tradingDate();
        // The group runs from the trading date to 30 days later. ApplyApproveAndQuit reads that
        // start back as 2026-12-09, so this is the fixture's trading date.
        m_group = sim::GroupRegistry::create(*m_world, teacher, u"一班"_s, today, today.addDays(30));
        m_groupText = QString::number(m_group);
        // The first account of each pupil is the account that applies, is approved and quits in
        // the tests below.
        m_ming = idText(accountsOf(u"小明"_s).front());
        m_hong = idText(accountsOf(u"小红"_s).front());
    }

    // Keeps row order and turns an absent id into an empty string, so a row without an id still
    // appears as a mismatching entry instead of being dropped.
    QStringList ids(const NS_service::ArrayOfAccountInfoDetail &rows)
    {
        QStringList list;
        for (const auto &row : rows) {
            list.append(row.id.value_or(QString()));
        }
        return list;
    }

    qint64 m_group = 0;
    QString m_groupText, m_ming, m_hong;
};

// Follows one membership through its whole life. Approval moves the account from the applicant
// list to the member list, and a second approval fails because the account is no longer an
// applicant.
TEST_F(GroupsTest, ApplyApproveAndQuit)
{
    auto teacher = as(u"王老师"_s);
    auto ming = as(u"小明"_s);
    EXPECT_TRUE(ming->Group_ShenQing(m_groupText, m_ming));
    EXPECT_EQ(ids(teacher->Group_getShenQingList4BCB(m_groupText)), QStringList{m_ming});
    EXPECT_TRUE(teacher->Group_PiZhun(m_groupText, m_ming, u"一班"_s));
    EXPECT_FALSE(teacher->Group_PiZhun(m_groupText, m_ming, u"一班"_s)); // no longer an applicant
    EXPECT_TRUE(teacher->Group_getShenQingList4BCB(m_groupText).isEmpty());

    // A member row carries the group's name, grouppass 2 and rank 1. Ming is the only ranked
    // member here.
    const auto members = teacher->Group_getPiZhunList4BCB(m_groupText);
    ASSERT_EQ(ids(members), QStringList{m_ming});
    EXPECT_EQ(members[0].tuantimingcheng, u"一班"_s);
    EXPECT_EQ(members[0].grouppass, 2);
    EXPECT_EQ(members[0].tuantijintianpaihang, 1);
    EXPECT_EQ(ming->getAccountInfoList(u"小明"_s).front().accountGroup, u"一班"_s);

    // Only the administrator's name finds the group. groupcount and peopleCount count approved
    // members, so the teacher is not counted, and peopleCount comes back as text.
    const auto group = ming->Group_getGroupByAdminName(u"王老师"_s);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GroupID, m_groupText);
    EXPECT_EQ(group->groupcount, 1);
    EXPECT_FALSE(ming->Group_getGroupByAdminName(u"小明"_s));
    const auto listed = ming->Group_query_DataSetAll4BCB();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].admin, u"王老师"_s);
    EXPECT_EQ(listed[0].peopleCount, u"1"_s);
    EXPECT_EQ(listed[0].starttime, u"2026-12-09"_s);

    // Quitting works once. After that the account is in neither list, so a second quit returns
    // false.
    EXPECT_TRUE(ming->Group_Quit(m_ming));
    EXPECT_FALSE(ming->Group_Quit(m_ming));
    EXPECT_TRUE(teacher->Group_getPiZhunList4BCB(m_groupText).isEmpty());
}

// One bad id sinks the whole list: with the teacher's own non-applicant account included, neither
// application is approved. An empty list also fails, while ids padded with spaces are trimmed and
// accepted.
TEST_F(GroupsTest, ApprovingSeveralIsAllOrNothing)
{
    auto teacher = as(u"王老师"_s);
    as(u"小明"_s)->Group_ShenQing(m_groupText, m_ming);
    as(u"小红"_s)->Group_ShenQing(m_groupText, m_hong);
    EXPECT_FALSE(teacher->Group_PiZhunList(m_groupText, {m_ming, u"10001"_s}, u"一班"_s)); // the teacher's own
    EXPECT_EQ(teacher->Group_getShenQingList4BCB(m_groupText).size(), 2);
    EXPECT_FALSE(teacher->Group_PiZhunList(m_groupText, {}, u"一班"_s));
    EXPECT_TRUE(teacher->Group_PiZhunList(m_groupText, {u" "_s + m_ming + u" "_s, m_hong}, u"一班"_s));
    EXPECT_EQ(teacher->Group_getPiZhunList4BCB(m_groupText).size(), 2);
}

// The account owner and the administrator may withdraw an application, but a third user gets a
// soap:Sender fault. Once withdrawn, the owner's retry returns false, while the administrator's
// retry faults because the account is outside the group.
TEST_F(GroupsTest, ApplicationsAreWithdrawnByTheOwnerOrRefusedByTheAdministrator)
{
    as(u"小明"_s)->Group_ShenQing(m_groupText, m_ming);
    as(u"小红"_s)->Group_ShenQing(m_groupText, m_hong);
    addUser(u"路人"_s);
    EXPECT_EQ(faultOf([&] { as(u"路人"_s)->Group_ShenQing_fan(m_ming); }), u"soap:Sender"_s);
    EXPECT_TRUE(as(u"小明"_s)->Group_ShenQing_fan(m_ming));
    EXPECT_TRUE(as(u"王老师"_s)->Group_ShenQing_fan(m_hong));
    EXPECT_FALSE(as(u"小红"_s)->Group_ShenQing_fan(m_hong)); // nothing left to withdraw
    // Out of the group, the account is no longer the administrator's business.
    EXPECT_EQ(faultOf([&] { as(u"王老师"_s)->Group_ShenQing_fan(m_hong); }), u"soap:Sender"_s);
    EXPECT_TRUE(as(u"王老师"_s)->Group_getShenQingList4BCB(m_groupText).isEmpty());
}

// Each call is made by the wrong caller or names the wrong thing. These include a pupil doing
// administrator work, a pupil applying for someone else's account or naming the group by its name,
// an anonymous caller, and the administrator's own query with 5 as its second argument.
TEST_F(GroupsTest, OnlyTheAdministratorAdministersAndOnlyTheOwnerApplies)
{
    auto hong = as(u"小红"_s);
    as(u"小明"_s)->Group_ShenQing(m_groupText, m_ming);
    NS_service::GroupInfo info;
    info.GroupID = m_groupText;
    info.startTime = sim::GroupRegistry::wireDate(QDate(2026, 12, 10));
    info.endTime = sim::GroupRegistry::wireDate(QDate(2026, 12, 20));
    const std::function<void()> refused[] = {
        [&] { hong->Group_PiZhun(m_groupText, m_ming, u"一班"_s); },
        [&] { hong->Group_PiZhunList(m_groupText, {m_ming}, u"一班"_s); },
        [&] { hong->Group_modifyGroup(info); },
        [&] { hong->Group_Update_groupcount(m_groupText); },
        [&] { hong->Group_getShenQingList4BCB(m_groupText); },
        [&] { hong->Group_query_GroupDataALL4BCB(m_groupText); },
        [&] { hong->JiaoYiLiuShui_query_DataSet_for_Group4BCB(m_groupText); },
        [&] { hong->DOTuanClear(u"一班"_s); },
        [&] { hong->Group_ShenQing(m_groupText, m_ming); },
        [&] { hong->Group_Quit(m_ming); },
        [&] { hong->Group_ShenQing(u"一班"_s, m_hong); },
        [&] { as(QString())->Group_ShenQing(m_groupText, m_hong); },
        [&] { as(u"王老师"_s)->Group_query_GroupData4BCB(m_groupText, 5); },
    };
    // The index is streamed so that a failure names its case. Afterwards the single application
    // must still be there, which shows that no refused call changed state.
    for (size_t i = 0; i < std::size(refused); ++i) {
        EXPECT_EQ(faultOf(refused[i]), u"soap:Sender"_s) << "case " << i;
    }
    EXPECT_EQ(as(u"王老师"_s)->Group_getShenQingList4BCB(m_groupText).size(), 1);
}

// A start date after the end date is refused. A moment with a time of day is stored as its UTC
// date, so 2026-12-10T15:30Z is read back as 2026-12-10.
TEST_F(GroupsTest, AdministratorSetsThePeriod)
{
    auto teacher = as(u"王老师"_s);
    NS_service::GroupInfo info;
    info.GroupID = m_groupText;
    info.startTime = sim::GroupRegistry::wireDate(QDate(2026, 12, 20));
    info.endTime = sim::GroupRegistry::wireDate(QDate(2026, 12, 10));
    EXPECT_FALSE(teacher->Group_modifyGroup(info));
    // A client sends its picker's moment; the UTC date is the date meant.
    info.startTime = NS_service::TXSDateTime(u"2026-12-10T15:30:00Z"_s);
    info.endTime = NS_service::TXSDateTime(u"2027-01-31T00:00:00Z"_s);
    info.GroupName = u"一班（冬季）"_s;
    EXPECT_TRUE(teacher->Group_modifyGroup(info));
    const auto group = teacher->Group_getGroupByAdminName(u"王老师"_s);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GroupName, u"一班（冬季）"_s);
    EXPECT_EQ(sim::GroupRegistry::dateFromWire(group->startTime), QDate(2026, 12, 10));
    EXPECT_EQ(sim::GroupRegistry::dateFromWire(group->endTime), QDate(2027, 1, 31));
    EXPECT_TRUE(teacher->Group_Update_groupcount(m_groupText));
}

// Each of the four calls throws std::invalid_argument: the teacher asking for a second group, ming
// reusing the name 一班, an end one day before the start, and a blank name. Exactly one group row is
// left afterwards.
TEST_F(GroupsTest, CreationRefusals)
{
    const qint64 ming = sim::UserRegistry::verify(*m_world, u"小明"_s, u"secret"_s).value();
    const qint64 teacher = sim::UserRegistry::verify(*m_world, u"王老师"_s, u"secret"_s).value();
    const QDate today = m_clock->tradingDate();
    EXPECT_THROW(sim::GroupRegistry::create(*m_world, teacher, u"二班"_s, today, today), std::invalid_argument);
    EXPECT_THROW(sim::GroupRegistry::create(*m_world, ming, u"一班"_s, today, today), std::invalid_argument);
    EXPECT_THROW(sim::GroupRegistry::create(*m_world, ming, u"二班"_s, today, today.addDays(-1)),
                 std::invalid_argument);
    EXPECT_THROW(sim::GroupRegistry::create(*m_world, ming, u"  "_s, today, today), std::invalid_argument);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM groups WHERE id > ?", 0), 1);
    EXPECT_EQ(scalar("SELECT is_teacher FROM users WHERE id = ?", teacher), 1);
}

// Only approved members' trades reach the group log. Hong has applied but is not approved, so her
// 2000.00 trade is missing.
TEST_F(GroupsTest, GroupLogHoldsTheMembersTradesOnly)
{
    auto teacher = as(u"王老师"_s);
    as(u"小明"_s)->Group_ShenQing(m_groupText, m_ming);
    teacher->Group_PiZhun(m_groupText, m_ming, u"一班"_s);
    as(u"小红"_s)->Group_ShenQing(m_groupText, m_hong); // applied, not yet a member
    // The amount is given in fen: 1000'00 appears in the log as "1000.00", and the time is shown
    // as the China wall-clock time it was entered at.
    trade(m_ming.toLongLong(), u"实时买入"_s, u"买入"_s, u"600000"_s, 100, 1000'00, china(2026, 12, 8, 10));
    trade(m_hong.toLongLong(), u"实时买入"_s, u"买入"_s, u"600000"_s, 200, 2000'00, china(2026, 12, 8, 11));
    const auto log = teacher->JiaoYiLiuShui_query_DataSet_for_Group4BCB(m_groupText);
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].userID, m_ming);
    EXPECT_EQ(log[0].loginName, u"小明"_s);
    EXPECT_EQ(log[0].chengjiaojine, u"1000.00"_s);
    EXPECT_EQ(log[0].jiaoyishijian, u"2026-12-08 10:00:00"_s);
}

// A login name full of XML special characters must come back unchanged after a real XML parse,
// which proves the data set escapes its values.
TEST_F(GroupsTest, DataSetIsWellFormedXmlWithEscapedValues)
{
    addUser(u"a<&>\"b"_s);
    const QString odd = idText(accountsOf(u"a<&>\"b"_s).front());
    as(u"a<&>\"b"_s)->Group_ShenQing(m_groupText, odd);
    as(u"王老师"_s)->Group_PiZhun(m_groupText, odd, u"一班"_s);

    const auto result = as(u"王老师"_s)->Group_getPiZhunList(m_groupText);
    ASSERT_TRUE(result && result->schema);
    // The schema and the diffgram are siblings in the returned text, so they are wrapped in one
    // root element before parsing.
    const std::string xml = QString(u"<result>"_s + result->schema->xml + u"</result>"_s).toStdString();
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(xml.c_str())) << xml;
    const pugi::xml_node root = document.child("result");
    EXPECT_STREQ(root.first_child().name(), "xs:schema");
    EXPECT_TRUE(root.first_child().find_child_by_attribute("xs:element", "name", "NewDataSet"));
    // Rows sit at diffgram/NewDataSet/Table, one Table per member, and there is exactly one member
    // here.
    const pugi::xml_node table = root.child("diffgr:diffgram").child("NewDataSet").child("Table");
    ASSERT_TRUE(table);
    EXPECT_EQ(QString::fromUtf8(table.child("loginName").text().get()), u"a<&>\"b"_s);
    EXPECT_EQ(QString::fromUtf8(table.child("id").text().get()), odd);
    EXPECT_FALSE(table.next_sibling("Table"));
}

// Both pupils are approved, and a snapshot from the day before leaves ming 10000 down, so hong
// ranks first.
TEST_F(GroupsTest, RankingsOrderMembersByTheirGain)
{
    auto teacher = as(u"王老师"_s);
    for (const QString &name : {u"小明"_s, u"小红"_s}) {
        const QString account = idText(accountsOf(name).front());
        as(name)->Group_ShenQing(m_groupText, account);
        teacher->Group_PiZhun(m_groupText, account, u"一班"_s);
    }
    snapshot(m_ming.toLongLong(), u"2026-12-08"_s, 110'000'00); // lost 10000 today
    const auto ranked = teacher->Group_query_GroupData4BCB(m_groupText, 0);
    EXPECT_EQ(ids(ranked), (QStringList{m_hong, m_ming}));
    // The free-account ranking is not limited to the group, so it also lists the teacher's free
    // account: three rows, with ming last.
    const auto free = teacher->Group_query_GroupData_Account4BCB(u"免费账户"_s, 0);
    EXPECT_EQ(free.size(), 3); // the teacher's free account too
    EXPECT_EQ(free.back().id, m_ming);
}

} // namespace
