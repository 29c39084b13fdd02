// The rankings pane: the start-up chain (fee rules, groups, the day's free-account ranking), the category
// and group choices with the ranking type, the group period text, row colours by today's gain, following a
// member, and the home page that opens only as a web address.
#include "PaneHarness.h"
#include "ReportList.h"
#include "TFrameGroupView.h"
#include "UrlOpener.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using NS_service::AccountInfoDetail;
using NS_service::GroupInfo;
using NS_service::TXSDateTime;
using NS_service::TXSDecimal;

namespace {

// Fills only the fields the period text reads and parses both ends as date-times. The first test
// shows that only the date part of each end reaches the text, so a time of day or an offset such
// as +08:00 leaves it unchanged.
GroupInfo group(const QString &id, const QString &name, const QString &start, const QString &end, int count)
{
    GroupInfo info;
    info.GroupID = id;
    info.GroupName = name;
    info.startTime = TXSDateTime(start);
    info.endTime = TXSDateTime(end);
    info.groupcount = count;
    return info;
}

// Builds a ranking row with just a name, today's gain and an id. The gain is parsed from text, so
// a row can carry a value such as "--" that is no number, to see how the pane colours it.
AccountInfoDetail member(const QString &name, const QString &todayGain, const QString &id)
{
    AccountInfoDetail detail;
    detail.loginName = name;
    detail.jinrishouyi = TXSDecimal(todayGain);
    detail.id = id;
    return detail;
}

// periodText and unitWord are static, so they are checked without a server. The unit table shows
// the lookup is exact and case-sensitive: "yy" and "d" have words, while "y", "D" and an empty
// code all give an empty word.
TEST(RankingsTextTest, PeriodTextAndUnitWords)
{
    EXPECT_EQ(TFrameGroupView::periodText(
                  group(u"1"_s, u"一班"_s, u"2011-04-05T00:00:00"_s, u"2011-06-30T23:59:59+08:00"_s, 12)),
              u"比赛时间： 2011-04-05至 2011-06-30，会员数量：12。"_s);
    const std::pair<QString, QString> units[] = {
        {u"yy"_s, u"年"_s}, {u"q"_s, u"季"_s}, {u"m"_s, u"月"_s}, {u"ww"_s, u"周"_s},
        {u"d"_s, u"天"_s},  {u"y"_s, u""_s},   {u"D"_s, u""_s},   {u""_s, u""_s},
    };
    for (const auto &[unit, word] : units) {
        EXPECT_EQ(TFrameGroupView::unitWord(unit), word) << unit.toStdString();
    }
}

class RankingsPaneTest : public SimServerTest
{
protected:
    // The harness is dropped before the base class tears the simulated server down, so the pane's
    // client never outlives the server it calls.
    void TearDown() override
    {
        m_client.reset();
        SimServerTest::TearDown();
    }

    /// Opens the pane for a new user and waits for the end of the start-up chain.
    TFrameGroupView &open()
    {
        m_user = addUser(u"rank"_s, u"secret1"_s, true);
        m_client = std::make_unique<PaneHarness<>>(*s_server, m_user, u"secret1"_s);
        m_client->panel.resize(900, 300);
        m_pane = &m_client->open<TFrameGroupView>();
        // The wait ends once the script has seen the three calls of the start-up chain, or once
        // the status reports a failed group step, which stops the chain early. The 5-second limit
        // keeps a broken chain from hanging the test.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] {
                return m_client->script.calls.size() >= 3 ||
                       (status().contains(u"团队"_s) && status().contains(u"失败"_s));
            },
            5000));
        return *m_pane;
    }
    QString status() const { return m_client->statusText(); }
    QTreeWidget *list() { return m_client->widget<QTreeWidget>(u"ListView_ChiGu"_s); }
    QComboBox *groups() { return m_client->widget<QComboBox>(u"comboBox_Group"_s); }
    QString groupText() { return m_client->widget<QLabel>(u"label_groupText"_s)->text(); }
    /// Picks the combo-box entry as the user would (the close-up reloads).
    void choose(int index)
    {
        groups()->setCurrentIndex(index);
        // In Qt, setCurrentIndex does not emit activated, which is sent only for a user's pick, so
        // the signal is emitted by hand. Without it the pane would not load the chosen entry.
        emit groups()->activated(index);
    }
    void selectRow(const QString &name)
    {
        const auto found = list()->findItems(name, Qt::MatchExactly, 0);
        // An ASSERT here returns only from this helper, so callers check HasFatalFailure before
        // going on.
        ASSERT_FALSE(found.isEmpty()) << name.toStdString();
        list()->setCurrentItem(found.first());
    }
    void trigger(const QString &action) { m_pane->findChild<QAction *>(action)->trigger(); }

    QString m_user;
    std::unique_ptr<PaneHarness<>> m_client;
    TFrameGroupView *m_pane = nullptr;
};

TEST_F(RankingsPaneTest, StartsWithTheFeeRulesThenTheGroupsThenTheDaysFreeAccounts)
{
    open();
    EXPECT_EQ(m_client->script.calls,
              (QStringList{u"getJiaoYiShiJianInfo_GaoShou20090502"_s, u"Group_query_GroupList"_s,
                           u"Group_query_GroupData_Account4BCB"_s}));
    // The first category goes out with ranking code 0 before any radio is touched. Clicking
    // radioButton2 in the next test changes the code to 1.
    EXPECT_EQ(m_client->script.lastArguments(u"Group_query_GroupData_Account4BCB"_s),
              (QStringList{u"免费账户"_s, u"0"_s}));
    EXPECT_EQ(status(), u"获取成员数据成功。"_s);
    EXPECT_EQ(groups()->itemText(0), u"免费账户"_s);
    EXPECT_EQ(groups()->itemText(1), u"VIP账户"_s);
    EXPECT_EQ(groups()->currentIndex(), 0);
    EXPECT_TRUE(groupText().isEmpty());
    EXPECT_TRUE(list()->findItems(m_user, Qt::MatchExactly, 0).size() == 1);
    EXPECT_EQ(list()->columnCount(), 24);

    // The service charges for views: 3 free a day, 2 coins each beyond, valid 7 days.
    EXPECT_FALSE(m_client->widget<QWidget>(u"Panel1"_s)->isHidden());
    EXPECT_EQ(m_client->widget<QLabel>(u"label_mianfeiCount"_s)->text(), u"3"_s);
    EXPECT_EQ(m_client->widget<QLabel>(u"label_mianfeiCount1"_s)->text(), u"2"_s);
    EXPECT_EQ(m_client->widget<QLabel>(u"label_mianfeiCount2"_s)->text(), u"7天"_s);
}

TEST_F(RankingsPaneTest, CategoriesAndGroupsAreRankedByTheChosenPeriod)
{
    open();
    m_client->script.calls.clear();
    m_client->widget<QRadioButton>(u"radioButton2"_s)->click(); // "周排行" reloads the free accounts
    EXPECT_EQ(m_client->script.lastArguments(u"Group_query_GroupData_Account4BCB"_s),
              (QStringList{u"免费账户"_s, u"1"_s}));
    // The VIP category keeps ranking code 1 from the radio. Like the free category, it leaves the
    // period label empty.
    choose(1);
    EXPECT_EQ(m_client->script.lastArguments(u"Group_query_GroupData_Account4BCB"_s),
              (QStringList{u"VIP账户"_s, u"1"_s}));
    EXPECT_TRUE(groupText().isEmpty());
    // Two calls in all: one reload for the radio click and one for the choice, and the group list
    // is not asked for again.
    EXPECT_EQ(m_client->script.calls.size(), 2);

    // A group: its members, and its period and size above the list.
    m_client->script.answers[u"Group_query_GroupList"_s] =
        NS_service::ArrayOfGroupInfo{group(u"41"_s, u"一班"_s, u"2011-04-05T00:00:00"_s, u"2011-06-30T00:00:00"_s, 12)};
    m_client->script.answers[u"Group_query_GroupData4BCB"_s] =
        NS_service::ArrayOfAccountInfoDetail{member(u"甲"_s, u"-3.5"_s, u"7"_s), member(u"乙"_s, u"0"_s, u"8"_s),
                                             member(u"丙"_s, u"--"_s, u"9"_s), member(u"丁"_s, u"12.25"_s, u"10"_s)};
    // Rerunning the chain reads the new group list and appends the group after the two categories.
    // That gives three entries, with index 2 for the group.
    m_pane->Timer1Timer(); // the start-up chain again, now with the group
    ASSERT_EQ(groups()->count(), 3);
    m_client->widget<QRadioButton>(u"radioButton5"_s)->setChecked(true);
    choose(2);
    // A group is sent to the group query rather than the category query. It carries its GroupID
    // and the code of the checked radio, here 4 for radioButton5.
    EXPECT_EQ(m_client->script.lastArguments(u"Group_query_GroupData4BCB"_s), (QStringList{u"41"_s, u"4"_s}));
    EXPECT_EQ(groupText(), u"比赛时间： 2011-04-05至 2011-06-30，会员数量：12。"_s);

    // Rows in the answer's order, coloured by today's gain.
    ASSERT_EQ(list()->topLevelItemCount(), 4);
    // The gains are -3.5, 0, "--" and 12.25, in answer order. Below zero shows dark green, above
    // zero red, and zero or text that is no number black.
    const QColor expected[] = {QColor(21, 111, 3), Qt::black, Qt::black, Qt::red};
    for (int i = 0; i < 4; ++i) {
        QTreeWidgetItem *row = list()->topLevelItem(i);
        EXPECT_EQ(m_pane->reportList()->rowColour(row), expected[i]) << row->text(0).toStdString();
    }
    // IdColumn keeps the member id from the answer, here 10 for the fourth row. Following a member
    // reads the id from this column.
    EXPECT_EQ(list()->topLevelItem(3)->text(TFrameGroupView::IdColumn), u"10"_s);
}

TEST_F(RankingsPaneTest, FailedLoadsLeaveOnlyTheCategoriesOrAnEmptyList)
{
    open();
    // The flag picks the kind of failure: false makes the call answer with nothing, and true makes
    // it a transport failure. The trading-totals test shows this through its two status texts.
    m_client->script.failures[u"Group_query_GroupData_Account4BCB"_s] = false;
    choose(0);
    EXPECT_EQ(status(), u"获取成员数据失败（或无数据）。"_s);
    EXPECT_EQ(list()->topLevelItemCount(), 0);

    // Fee rules that cannot be had leave the panel as it was, and the groups are asked all the same.
    m_client->script.failures[u"getJiaoYiShiJianInfo_GaoShou20090502"_s] = true;
    m_client->script.failures[u"Group_query_GroupList"_s] = false;
    m_client->script.calls.clear();
    m_pane->Timer1Timer();
    EXPECT_FALSE(m_client->widget<QWidget>(u"Panel1"_s)->isHidden());
    EXPECT_EQ(m_client->widget<QLabel>(u"label_mianfeiCount2"_s)->text(), u"7天"_s);
    EXPECT_EQ(status(), u"获取团队数据...失败（或无数据）。"_s);
    EXPECT_EQ(groups()->count(), 2);
    // The two categories are still listed, but none is selected, so no member load starts. Panel1
    // keeps the fee values from the first load.
    EXPECT_EQ(groups()->currentIndex(), -1);
    EXPECT_EQ(m_client->script.calls.size(), 2) << "no member load without a choice";
}

TEST_F(RankingsPaneTest, FollowingAMemberOnceAndOpeningOnlyWebHomePages)
{
    const QString expert = addUser(u"star"_s, u"secret1"_s);
    open();
    selectRow(expert);
    // selectRow asserts inside a helper, so this check stops the test before it acts on no
    // selection.
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    trigger(u"N3"_s);
    EXPECT_EQ(status(), u"高手收藏完成。"_s);
    EXPECT_EQ(m_client->direct->GaoShou_query_listArray(m_user).value(0).gaoshouloginname, expert);
    trigger(u"N3"_s);
    // A second follow of the same member is refused with its own status instead of adding a
    // duplicate.
    EXPECT_EQ(status(), u"失败！此高手已经收藏。"_s);

    // A row without an id does nothing.
    list()->currentItem()->setText(TFrameGroupView::IdColumn, u"  "_s);
    m_client->script.calls.clear();
    trigger(u"N3"_s);
    EXPECT_TRUE(m_client->script.calls.isEmpty());

    trigger(u"N1"_s);
    // The home page is requested with the user's name, the password and the member's login name.
    // The answer is an http address on the local simulated server and is opened once.
    EXPECT_EQ(m_client->script.lastArguments(u"URL_MainPage"_s), (QStringList{m_user, u"secret1"_s, expert}));
    ASSERT_EQ(UrlOpener::opened().size(), 1);
    EXPECT_TRUE(UrlOpener::opened().first().startsWith(u"http://127.0.0.1:"_s));
    EXPECT_TRUE(UrlOpener::opened().first().endsWith(expert) || UrlOpener::opened().first().contains(u"/user/"_s));

    // A file address, a bare path, a script address and an empty answer are each left unopened, so
    // only an http address reaches the opener.
    for (const QString &answer : {u"file:///etc/passwd"_s, u"/user/star"_s, u"javascript:alert(1)"_s, u""_s}) {
        UrlOpener::clearOpened();
        m_client->script.answers[u"URL_MainPage"_s] = answer;
        trigger(u"N1"_s);
        EXPECT_TRUE(UrlOpener::opened().isEmpty()) << answer.toStdString();
    }
}

} // namespace
