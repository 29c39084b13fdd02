// The account search window: the found user's accounts loaded one after the other (and stopping at the first
// that fails), following one as an expert once only, and the buttons without a chosen row, against a real
// simserver.
#include "DialogHarness.h"
#include "TfrmSerchAccountInfomation.h"

#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Fixture for the search window: a VIP user who owns two accounts, searched for by a plain user
// whose harness records every service call.
class AccountSearchTest : public SimServerTest
{
protected:
    void SetUp() override
    {
        SimServerTest::SetUp();
        // The VIP flag gives the searched user the second account that SetUp's size check expects.
        m_expert = addUser(u"gaoshou"_s, u"secret1"_s, true);
        m_user = addUser(u"sousuo"_s, u"secret1"_s);
        m_harness = std::make_unique<DialogHarness<TfrmSerchAccountInfomation>>(*s_server, m_user, u"secret1"_s);
        m_accounts = m_harness->login.direct->getAccountInfoList(m_expert);
        ASSERT_EQ(m_accounts.size(), 2);
    }

    /// Shows the window on `accounts` and runs its start (the timer's work) at once.
    TfrmSerchAccountInfomation &open(const QList<NS_service::AccountInfo> &accounts)
    {
        // The timer is started but its first run is called here directly, so loading finishes
        // synchronously before open returns.
        TfrmSerchAccountInfomation &dialog = m_harness->create(true, m_expert, accounts);
        dialog.Timer1Timer();
        return dialog;
    }
    QTreeWidget *list() const { return m_harness->widget<QTreeWidget>(u"ListView_ChiGu"_s); }
    QStringList row(int index) const
    {
        QStringList cells;
        for (int column = 0; column < list()->columnCount(); ++column) {
            cells << list()->topLevelItem(index)->text(column);
        }
        return cells;
    }
    // Accounts are named by their numeric ID as text, the form used in the call arguments.
    QString id(int index) const { return QString::number(m_accounts.at(index).accountID); }

    QString m_expert;
    QString m_user;
    QList<NS_service::AccountInfo> m_accounts;
    std::unique_ptr<DialogHarness<TfrmSerchAccountInfomation>> m_harness;
};

TEST_F(AccountSearchTest, EveryAccountGetsItsRowAndTheSameAccountIsFollowedOnce)
{
    TfrmSerchAccountInfomation &dialog = open(m_accounts);
    EXPECT_EQ(m_harness->status(), u"获取账户信息...完成。"_s);
    EXPECT_FALSE(m_harness->busy());
    // One detail call per account, in list order, each given only the account ID.
    EXPECT_EQ(m_harness->script.argumentsOf(u"Accountquery_detail"_s), (QList<QStringList>{{id(0)}, {id(1)}}));
    ASSERT_EQ(list()->topLevelItemCount(), 2);
    // The fourth column varies with server state, so it is copied from the row itself; only its
    // sign is checked, for the VIP row.
    EXPECT_EQ(row(0), (QStringList{u"普通账户"_s, id(0), u"100000.00"_s, row(0).at(3), u"0.00"_s}));
    EXPECT_EQ(row(1), (QStringList{u"VIP账户"_s, id(1), u"1000000.00"_s, row(1).at(3), u"0.00"_s}));
    EXPECT_GT(row(1).at(3).toInt(), 0);
    // After the last account the next index equals the account count.
    EXPECT_EQ(dialog.nextIndex(), 2);

    list()->setCurrentItem(list()->topLevelItem(1));
    m_harness->widget<QPushButton>(u"BitBtn1"_s)->click();
    EXPECT_EQ(m_harness->status(), u"高手收藏完成。"_s);
    // Following sends the searching user's name and the chosen row's account ID.
    EXPECT_EQ(m_harness->script.lastArguments(u"GaoShou_AddNew"_s), (QStringList{m_user, id(1)}));
    EXPECT_EQ(dialog.accountToFollow(), id(1));
    m_harness->widget<QPushButton>(u"BitBtn1"_s)->click();
    // Following the same account again is refused, and the server still lists it once.
    EXPECT_EQ(m_harness->status(), u"失败！此高手已经收藏。"_s);
    EXPECT_FALSE(m_harness->busy());

    // The followed list holds it once.
    const auto followed = m_harness->login.direct->GaoShou_query_listArray(m_user);
    ASSERT_EQ(followed.size(), 1);
    EXPECT_EQ(followed.first().gaoshoucountID, id(1));

    m_harness->widget<QPushButton>(u"BitBtn2"_s)->click();
    // Closing makes the dialog delete itself, which clears the harness's QPointer.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_harness->dialog.isNull(); }, 5000));
}

TEST_F(AccountSearchTest, LoadingStopsAtTheFirstAccountThatFails)
{
    // The second account does not exist: the service has no figures for it.
    NS_service::AccountInfo missing;
    // An ID the server has no account for, placed between two real accounts.
    missing.accountID = 987654321;
    missing.accountType = u"普通账户"_s;
    open({m_accounts.at(0), missing, m_accounts.at(1)});
    EXPECT_EQ(m_harness->status(), u"获取账户信息...失败。"_s);
    EXPECT_FALSE(m_harness->busy());
    // Loading stops at the failing account: the third account is never requested and only the
    // first row stays.
    EXPECT_EQ(m_harness->script.argumentsOf(u"Accountquery_detail"_s), (QList<QStringList>{{id(0)}, {u"987654321"_s}}));
    ASSERT_EQ(list()->topLevelItemCount(), 1);
    EXPECT_EQ(row(0).at(1), id(0));

    // A transport failure ends it the same way, with the network text.
    m_harness->script.calls.clear();
    // true makes the detail call fail by transport, so loading ends after the first request.
    m_harness->script.failures[u"Accountquery_detail"_s] = true;
    open(m_accounts);
    EXPECT_TRUE(m_harness->status().startsWith(u"网络故障，请联系客服："_s));
    EXPECT_EQ(m_harness->script.calls, QStringList{u"Accountquery_detail"_s});
    EXPECT_EQ(list()->topLevelItemCount(), 0);
}

TEST_F(AccountSearchTest, NothingIsRequestedForNoAccountsAndNothingFollowedWithoutARow)
{
    // With no accounts the start requests nothing.
    TfrmSerchAccountInfomation &dialog = open({});
    EXPECT_TRUE(m_harness->script.calls.isEmpty());
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    // Without a chosen row, follow sends nothing and leaves the status empty.
    m_harness->widget<QPushButton>(u"BitBtn1"_s)->click();
    EXPECT_TRUE(m_harness->script.calls.isEmpty());
    EXPECT_EQ(m_harness->status(), QString());
    EXPECT_FALSE(m_harness->busy());
    EXPECT_TRUE(dialog.accountToFollow().isEmpty());
}

TEST_F(AccountSearchTest, AFailedFollowSaysSo)
{
    struct Case
    {
        const char *name;
        bool transport;
        QString status;
    };
    for (const Case &c :
         {Case{"fault", false, u"高手收藏...失败。"_s}, Case{"transport", true, u"网络故障，请联系客服："_s}}) {
        SCOPED_TRACE(c.name);
        // Failures are cleared so the reopened window loads both rows before the follow call is
        // made to fail.
        m_harness->script.failures.clear();
        open(m_accounts);
        ASSERT_EQ(list()->topLevelItemCount(), 2);
        // false gives a service fault with the follow-failure text; true gives a transport failure
        // with the network text.
        m_harness->script.failures[u"GaoShou_AddNew"_s] = c.transport;
        list()->setCurrentItem(list()->topLevelItem(0));
        m_harness->widget<QPushButton>(u"BitBtn1"_s)->click();
        EXPECT_TRUE(m_harness->status().startsWith(c.status)) << m_harness->status().toStdString();
        EXPECT_FALSE(m_harness->busy());
    }
}
