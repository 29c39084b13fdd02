// The followed-experts pane against a real simserver: loading the followed list and the terms, viewing an
// expert's holdings (a short one valued as a short) and a year of trades, the member gate, the service's
// refusals and the recharge question, a failed view that keeps the expert shown before, and the user search.
#include "MessageBox.h"
#include "PaneClock.h"
#include "PaneHarness.h"
#include "TFrameGaoShou.h"
#include "UrlOpener.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using NS_service::GaoShouViewInfo_20090502;

namespace {

// The one question any non-member gets, both on clicking a followed expert and on searching a
// user; answering yes opens the VIP page.
const QString VipQuestion = u"此功能为VIP用户专属，用于查看其他用户的持股信息与交易记录，是否了解更多？"_s;
// Asked after a view answered -99, but only when the user is not in a contest.
const QString RechargeQuestion = u"您必须充值，才可以查看。现在充值？"_s;

/// An observer that records the searches handed to the main window.
class SearchObserver : public ClosingObserver
{
public:
    // Records each hand-over with its accounts and user name, so a test can count the searches and
    // check that a failed search added none.
    void ShowAccountSearch(const QList<NS_service::AccountInfo> &accounts, const QString &userName) override
    {
        searches.append({accounts, userName});
    }
    // One entry per call, in call order: the accounts found and the user name searched for.
    QList<std::pair<QList<NS_service::AccountInfo>, QString>> searches;
};

// Builds a scripted GaoShou_view20090502 answer from a result code and its text. With withAccount
// the answer carries a default AccountInfo; without it, even result 1 ends in "数据错误", as the
// refusal cases show.
GaoShouViewInfo_20090502 viewAnswer(qint32 result, const QString &sm, bool withAccount = false)
{
    GaoShouViewInfo_20090502 answer;
    answer.result = result;
    answer.sm = sm;
    if (withAccount) {
        answer.acountInfo = NS_service::AccountInfo{};
    }
    return answer;
}

class ExpertsPaneTest : public SimServerTest
{
protected:
    void SetUp() override
    {
        SimServerTest::SetUp();
        // Fixes the time the pane reads, so the trade-log range it sends can be checked exactly.
        PaneClock::pin([] { return QDateTime(QDate(2026, 12, 9), QTime(10, 0)); });
    }
    void TearDown() override
    {
        // The harness owns the pane and its service, so it is released before the clock pin is
        // cleared and the server fixture is torn down.
        m_client.reset();
        PaneClock::pin({});
        SimServerTest::TearDown();
    }

    /// A new user who follows the first account of each of `experts`.
    void logIn(bool vip, const QStringList &experts = {})
    {
        // The name addUser returns is used, not the one requested: two calls with the same
        // requested name give distinct users, which the unfollow test relies on.
        m_user = addUser(u"fan"_s, u"secret1"_s, vip);
        m_client = std::make_unique<PaneHarness<>>(*s_server, m_user, u"secret1"_s);
        // Fee and terms data come from the server itself, not from fixed rates. Calls through
        // direct go straight to the server and are never recorded in script.calls, so setup does
        // not show up in operations().
        m_client->client.operatorInfo.feeInfo = *m_client->direct->getJiaoYiShiJianInfo();
        for (const QString &expert : experts) {
            const auto accounts = m_client->direct->getAccountInfoList(expert);
            ASSERT_FALSE(accounts.isEmpty());
            // Only the first account of each expert is followed, so the followed list has one row
            // per expert, in the order given.
            ASSERT_TRUE(m_client->direct->GaoShou_AddNew(m_user, QString::number(accounts.first().accountID)));
        }
    }
    /// Opens the pane (with the search-recording observer) and waits for the terms, the end of its start.
    TFrameGaoShou &open()
    {
        // Any earlier pane is dropped first, so the panel holds just the pane created here.
        m_client->pane.reset();
        auto created =
            std::make_unique<TFrameGaoShou>(&m_client->panel, &m_observer, &m_client->status, m_client->client.context);
        // Each service the pane makes is wrapped by the harness, so the script records its calls
        // and can replace answers or inject failures.
        created->setServiceFactory(
            [this](const QString &userName) { return m_client->wrap(NS_service::GetServiceSoap(userName)); });
        // A plain pointer is kept while the harness takes ownership. It stays valid until the
        // harness pane is reset or the harness is released in TearDown.
        m_pane = created.get();
        m_client->pane = std::move(created);
        m_client->panel.resize(900, 320);
        m_client->panel.show();
        m_pane->show();
        // The start is over once the status has grown past "获取数据..." into a finished text such as
        // "获取数据...完成。". Waiting for that avoids reading the lists while the load is still running.
        EXPECT_TRUE(QTest::qWaitFor(
            [this] { return status().startsWith(u"获取数据..."_s) && status() != u"获取数据..."_s; }, 5000));
        return *m_pane;
    }
    QString status() const { return m_client->statusText(); }
    QTreeWidget *list(const QString &name) { return m_client->widget<QTreeWidget>(name); }
    // Reads one column from every top-level row. A list with no rows gives an empty QStringList.
    QStringList column(const QString &name, int column)
    {
        QStringList cells;
        for (int i = 0; i < list(name)->topLevelItemCount(); ++i) {
            cells << list(name)->topLevelItem(i)->text(column);
        }
        return cells;
    }
    /// Clicks the expert's row of the followed list.
    void clickExpert(int row)
    {
        QTreeWidget *experts = list(u"listView_Account"_s);
        QTreeWidgetItem *item = experts->topLevelItem(row);
        ASSERT_NE(item, nullptr);
        // Clicks the centre of the row's rectangle on the viewport, as a user would. If the row is
        // missing, the ASSERT ends the helper before any click.
        QTest::mouseClick(experts->viewport(), Qt::LeftButton, {}, experts->visualItemRect(item).center());
    }
    // The names of the service calls made through the script, in the order the pane made them.
    QStringList operations() const { return m_client->script.calls; }

    QString m_user;
    std::unique_ptr<PaneHarness<>> m_client;
    SearchObserver m_observer;
    TFrameGaoShou *m_pane = nullptr;
};

TEST_F(ExpertsPaneTest, AnEmptyFollowedListIsAFailureAndTheTermsAreStillAsked)
{
    logIn(true);
    open();
    // Even with nothing followed, both calls are made and in this order: the followed list first,
    // then the terms.
    EXPECT_EQ(operations(), (QStringList{u"GaoShou_query_listArray"_s, u"getJiaoYiShiJianInfo_GaoShou20090502"_s}));
    EXPECT_EQ(m_client->script.lastArguments(u"GaoShou_query_listArray"_s), QStringList{m_user});
    EXPECT_TRUE(m_client->widget<QLabel>(u"label_count"_s)->text().isEmpty());
    EXPECT_EQ(list(u"listView_Account"_s)->topLevelItemCount(), 0);
    EXPECT_EQ(status(), u"获取数据...完成。"_s);
    // The terms come from the server's answer, not from the script.
    EXPECT_EQ(m_pane->terms().mianfeichakanshu, 3);
}

TEST_F(ExpertsPaneTest, AMemberSeesTheExpertsHoldingsAndAYearOfTrades)
{
    const QString expert = addUser(u"expert"_s, u"secret1"_s, true);
    {
        auto direct = NS_service::GetServiceSoap(expert, s_server->url());
        ASSERT_TRUE(direct->checkLoginNew201003(expert, u"secret1"_s));
        const QString vip = QString::number(direct->getAccountInfoList(expert).last().accountID);
        pin(u"600004"_s, 1.0);
        const QString bid = direct->getHangQing_v3(u"600004"_s)->m_fBuyPrice->at(0).text();
        // The expert shorts 1000 shares at the bid with the price factor pinned at 1.0, so the
        // later pin to 1.05 is a rise over the entry price.
        ASSERT_TRUE(direct->DOmaikong(u"600004"_s, u""_s, bid, u"1000"_s, vip, expert, u"1"_s));
        // Follow the VIP account, where the short position is.
        logIn(true);
        // The last account in the expert's list is the one the short was placed on.
        ASSERT_TRUE(m_client->direct->GaoShou_AddNew(m_user, vip));
    }
    pin(u"600004"_s, 1.05); // the shorted stock rose: the expert loses

    open();
    EXPECT_EQ(m_client->widget<QLabel>(u"label_count"_s)->text(), u"共计：1"_s);
    EXPECT_EQ(column(u"listView_Account"_s, 0), QStringList{expert});
    EXPECT_EQ(column(u"listView_Account"_s, 1), QStringList{u"VIP账户"_s});

    // Clearing the calls leaves only what the click itself sends.
    m_client->script.calls.clear();
    clickExpert(0);
    EXPECT_EQ(status(), u"获取账户交易流水记录...完成。"_s);
    // One click runs the view, then the holdings, then their current prices, then the trade log,
    // in this order.
    EXPECT_EQ(operations(), (QStringList{u"GaoShou_view20090502"_s, u"ChiGU_query_DataSet4BCB"_s,
                                         u"getHangQing_CurJG"_s, u"JiaoYiLiuShui_query_DataSetWithDate4BCB"_s}));
    const QStringList view = m_client->script.lastArguments(u"GaoShou_view20090502"_s);
    EXPECT_EQ(view.value(1), m_user);
    EXPECT_EQ(view.value(2), expert);
    // Today and the 365 days before it, beyond the log pane's 20-day limit.
    const QStringList range = m_client->script.lastArguments(u"JiaoYiLiuShui_query_DataSetWithDate4BCB"_s);
    // The first argument is skipped; the two that follow are the range's start and end dates.
    EXPECT_EQ(range.mid(1), (QStringList{u"2025/12/9"_s, u"2026/12/9"_s}));

    ASSERT_EQ(column(u"ListView_ChiGu"_s, 0), QStringList{u"600004"_s});
    // A short holding is listed with a negative quantity.
    EXPECT_EQ(column(u"ListView_ChiGu"_s, 2), QStringList{u"-1000"_s});
    EXPECT_TRUE(column(u"ListView_ChiGu"_s, 8).value(0).trimmed().startsWith(u'-')) << "a short that rose loses";
    EXPECT_TRUE(column(u"ListView_JiaoYiLiuShui"_s, 2).contains(u"600004"_s));
    EXPECT_EQ(list(u"ListView_ChiGu"_s)->columnCount(), 15);
    EXPECT_EQ(list(u"ListView_JiaoYiLiuShui"_s)->columnCount(), 16);
}

TEST_F(ExpertsPaneTest, OthersAreAskedAboutMembershipAndNothingIsRequested)
{
    const QString expert = addUser(u"expert"_s, u"secret1"_s);
    logIn(false, {expert});
    open();
    ASSERT_EQ(list(u"listView_Account"_s)->topLevelItemCount(), 1);
    m_client->script.calls.clear();

    // Each set answer is used by the next question only: no to the click's question, yes to the
    // search's. That is why exactly one page is opened.
    MessageBox::setNextAnswer(false);
    clickExpert(0);
    m_client->box(u"Edit1"_s)->setText(expert);
    MessageBox::setNextAnswer(true);
    m_client->click(u"BitBtn1"_s);

    // Neither the click nor the search reaches the service for a non-member.
    EXPECT_TRUE(operations().isEmpty()) << operations().join(u' ').toStdString();
    ASSERT_EQ(MessageBox::shown().size(), 2);
    for (const MessageBox::Shown &shown : MessageBox::shown()) {
        EXPECT_EQ(shown.kind, MessageBox::Kind::Question);
        EXPECT_EQ(shown.caption, u"高手收藏"_s);
        EXPECT_EQ(shown.text, VipQuestion);
    }
    EXPECT_EQ(UrlOpener::opened(), QStringList{m_client->client.config.vipPage});
}

TEST_F(ExpertsPaneTest, RefusedViewsSayWhyAndKeepTheExpertShownBefore)
{
    const QString first = addUser(u"expert"_s, u"secret1"_s);
    const QString second = addUser(u"expert"_s, u"secret1"_s);
    {
        auto direct = NS_service::GetServiceSoap(first, s_server->url());
        ASSERT_TRUE(direct->checkLoginNew201003(first, u"secret1"_s));
        const QString account = QString::number(direct->getAccountInfoList(first).first().accountID);
        // The first expert buys on the free account, so that expert has one holding and a
        // non-empty trade log to keep on screen.
        ASSERT_TRUE(direct->DOBuyNow_vip(u"600000"_s, u""_s, u"0"_s, u"200"_s, account, first, u"0"_s, u"实时买入"_s,
                                         u"1"_s, u"0"_s));
    }
    logIn(true, {first, second});
    open();
    clickExpert(0);
    ASSERT_EQ(column(u"ListView_ChiGu"_s, 0), QStringList{u"600000"_s});
    const int logRows = list(u"ListView_JiaoYiLiuShui"_s)->topLevelItemCount();
    ASSERT_GT(logRows, 0);

    struct Case
    {
        const char *name;
        GaoShouViewInfo_20090502 answer;
        QString status;
    };
    const Case cases[] = {
        {"refused with a reason", viewAnswer(0, u"该账户没有公开。"_s), u"该账户没有公开。"_s},
        {"refused without one", viewAnswer(0, QString()), u"获取高手数据...失败。"_s},
        {"granted without an account", viewAnswer(1, u"好"_s), u"数据错误"_s},
        {"unknown result", viewAnswer(7, u"好"_s, true), u"数据错误"_s},
        {"recharge, answered no", viewAnswer(-99, u"明沼币不足"_s), u"明沼币不足"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // From here on this answer replaces the server's for every view call, until the next case
        // replaces it.
        m_client->script.answers[u"GaoShou_view20090502"_s] = std::optional(c.answer);
        m_client->script.calls.clear();
        clickExpert(1);
        EXPECT_EQ(status(), c.status);
        // A refused view stops before the holdings, prices and log are fetched.
        EXPECT_EQ(operations(), QStringList{u"GaoShou_view20090502"_s});
        // The first expert's rows stay, and so does the first expert's row as the current one.
        EXPECT_EQ(column(u"ListView_ChiGu"_s, 0), QStringList{u"600000"_s});
        EXPECT_EQ(list(u"ListView_JiaoYiLiuShui"_s)->topLevelItemCount(), logRows);
        EXPECT_EQ(list(u"listView_Account"_s)->currentItem()->text(0), first);
    }

    // A failure of false stands for a SOAP fault and gives the pane's own failure text; true, in
    // the next step, is a transport failure and gives the network text.
    m_client->script.failures[u"GaoShou_view20090502"_s] = false;
    clickExpert(1);
    EXPECT_EQ(status(), u"获取高手数据...失败。"_s);
    m_client->script.failures[u"GaoShou_view20090502"_s] = true;
    clickExpert(1);
    EXPECT_EQ(status(), NS_service::networkFailureText());
    EXPECT_EQ(column(u"ListView_ChiGu"_s, 0), QStringList{u"600000"_s});
}

TEST_F(ExpertsPaneTest, TheRechargeQuestionComesOnlyOutsideContests)
{
    const QString expert = addUser(u"expert"_s, u"secret1"_s);
    struct Case
    {
        const char *name;
        qint32 dasai;
        bool answer;
        QStringList questions;
        QStringList opened;
    };
    logIn(true, {expert});
    const Case cases[] = {
        {"member, yes", 0, true, {RechargeQuestion}, {m_client->client.config.paymentPage}},
        {"member, no", 0, false, {RechargeQuestion}, {}},
        {"contest", 1, true, {}, {}},
    };
    open();
    // One scripted -99 answer serves all three cases, so only the contest flag and the answer to
    // the question differ between them.
    m_client->script.answers[u"GaoShou_view20090502"_s] =
        std::optional(viewAnswer(-99, u"今天的免费查看次数已用完，明沼币不足，请充值。"_s));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessageBox::clearShown();
        UrlOpener::clearOpened();
        // The flag is changed on the live operator info between clicks, and the pane reads it at
        // click time.
        m_client->client.operatorInfo.dasai = c.dasai;
        MessageBox::setNextAnswer(c.answer);
        clickExpert(0);
        // The service's text is shown in every case; only whether the question follows differs.
        EXPECT_EQ(status(), u"今天的免费查看次数已用完，明沼币不足，请充值。"_s);
        QStringList questions;
        for (const MessageBox::Shown &shown : MessageBox::shown()) {
            EXPECT_EQ(shown.caption, u"高手信息查看"_s);
            questions << shown.text;
        }
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(UrlOpener::opened(), c.opened);
    }
}

TEST_F(ExpertsPaneTest, UnfollowingTakesTheExpertOffTheList)
{
    const QString first = addUser(u"expert"_s, u"secret1"_s);
    const QString second = addUser(u"expert"_s, u"secret1"_s);
    logIn(true, {first, second});
    open();
    ASSERT_EQ(column(u"listView_Account"_s, 0), (QStringList{first, second}));
    QAction *unfollow = m_pane->findChild<QAction *>(u"N_unfollow"_s);
    ASSERT_NE(unfollow, nullptr);

    list(u"listView_Account"_s)->setCurrentItem(list(u"listView_Account"_s)->topLevelItem(0));
    // Column 2 of the row holds the account that is sent to GaoShou_delete.
    const QString account = list(u"listView_Account"_s)->topLevelItem(0)->text(2);
    unfollow->trigger();
    EXPECT_EQ(status(), u"删除高手数据...完成。"_s);
    EXPECT_EQ(m_client->script.lastArguments(u"GaoShou_delete"_s), (QStringList{m_user, account}));
    EXPECT_EQ(column(u"listView_Account"_s, 0), QStringList{second});
    EXPECT_EQ(m_client->widget<QLabel>(u"label_count"_s)->text(), u"共计：1"_s);
    // Asking the server directly confirms the follow was really removed, not just taken off the
    // list.
    EXPECT_EQ(m_client->direct->GaoShou_query_listArray(m_user).size(), 1);

    // The service no longer knows the follow: a failure, and the list stays.
    m_client->script.answers[u"GaoShou_delete"_s] = false;
    list(u"listView_Account"_s)->setCurrentItem(list(u"listView_Account"_s)->topLevelItem(0));
    unfollow->trigger();
    EXPECT_EQ(status(), u"删除高手数据...失败。"_s);
    EXPECT_EQ(column(u"listView_Account"_s, 0), QStringList{second});
    m_client->script.failures[u"GaoShou_delete"_s] = true;
    // The row chosen before is still current, so this call runs into the transport failure.
    unfollow->trigger();
    EXPECT_EQ(status(), NS_service::networkFailureText());
}

TEST_F(ExpertsPaneTest, SearchingAUserHandsTheAccountsToTheMainWindow)
{
    const QString expert = addUser(u"expert"_s, u"secret1"_s, true);
    logIn(true);
    open();
    m_client->script.calls.clear();

    m_client->click(u"BitBtn1"_s);
    // An empty box only shows a message; no call is made, as the next check on operations() shows.
    EXPECT_EQ(MessageBox::shown().value(0).text, u"请输入要搜索的用户名"_s);

    m_client->box(u"Edit1"_s)->setText(u"nobody-here"_s);
    m_client->click(u"BitBtn1"_s);
    // The unknown user costs one getAccountInfoList call and hands nothing to the main window.
    EXPECT_EQ(status(), u"查找用户数据...失败（用户不存在）。"_s);
    EXPECT_EQ(operations(), QStringList{u"getAccountInfoList"_s});
    EXPECT_TRUE(m_observer.searches.isEmpty());

    m_client->box(u"Edit1"_s)->setText(expert);
    m_client->click(u"BitBtn1"_s);
    EXPECT_EQ(status(), u"查找用户数据...完成。"_s);
    ASSERT_EQ(m_observer.searches.size(), 1);
    EXPECT_EQ(m_observer.searches.first().second, expert);
    EXPECT_EQ(m_observer.searches.first().first.size(), 2); // the free and the VIP account

    // A SOAP fault gives the "或无数据" text and leaves the one recorded search as it was.
    m_client->script.failures[u"getAccountInfoList"_s] = false;
    m_client->click(u"BitBtn1"_s);
    EXPECT_EQ(status(), u"查找用户数据...失败（或无数据）。"_s);
    EXPECT_EQ(m_observer.searches.size(), 1);
}

} // namespace
