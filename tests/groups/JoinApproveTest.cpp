// Joining a group and approving applications against a real simserver: the contest account made current
// and kept, applying and leaving, approving one, approving all with padded ids, turning one away, the
// buttons after every reload, the home page menu, an applicant's account window and the failures.
#include "GroupFixture.h"
#include "TfrmGroupPiZhun.h"
#include "TfrmGroupShenQing.h"

#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The member's harness drives the join dialog, while the teacher and the group come from
// GroupTest::SetUp.
class JoinTest : public GroupTest
{
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        // A member with a free and a VIP account; the VIP one is entered for the contest.
        QString name;
        // A VIP user gets two accounts, asserted below: the first free, the second VIP.
        addUserWithId(u"bisai"_s, name, true);
        const auto soap = NS_service::GetServiceSoap(name, s_server->url());
        ASSERT_TRUE(soap->checkLoginNew201003(name, password()));
        const auto accounts = soap->getAccountInfoList(name);
        ASSERT_EQ(accounts.size(), 2);
        m_free = accounts.at(0).accountID;
        m_contest = accounts.at(1).accountID;
        s_server->world().db.write([&](sim::Transaction &tx) {
            // Retyping the VIP account as a contest account is what the dialog looks for on open;
            // TheContestAccountAppliesLeavesAndStaysCurrent expects it made current.
            tx.prepare("UPDATE accounts SET type = ? WHERE id = ?").bindAll(u"比赛账户"_s, m_contest).run();
        });
        m_harness = std::make_unique<DialogHarness<TfrmGroupShenQing>>(*s_server, name, password());
    }

    TfrmGroupShenQing &open()
    {
        TfrmGroupShenQing &dialog = m_harness->create(true);
        EXPECT_TRUE(m_harness->waitForStatus(u"获取团队数据...完成。"_s)) << m_harness->status().toStdString();
        return dialog;
    }
    QTreeWidget *list() const { return m_harness->widget<QTreeWidget>(u"ListView_ChiGu"_s); }
    QPushButton *button(const QString &name) const { return m_harness->widget<QPushButton>(name); }
    void selectGroup()
    {
        // Each fixture creates its own group, so its id matches exactly one row in column 0.
        const QList<QTreeWidgetItem *> rows = list()->findItems(m_group, Qt::MatchExactly, 0);
        ASSERT_EQ(rows.size(), 1);
        list()->setCurrentItem(rows.first());
    }

    qint32 m_free = 0;
    qint32 m_contest = 0;
    std::unique_ptr<DialogHarness<TfrmGroupShenQing>> m_harness;
};

TEST_F(JoinTest, TheContestAccountAppliesLeavesAndStaysCurrent)
{
    Option::OperatorInfo &info = m_harness->login.client.operatorInfo;
    // The free account is current before the dialog opens; opening switches to the contest
    // account.
    ASSERT_EQ(info.currentAccount.accountID, m_free);
    open();
    EXPECT_EQ(info.currentAccount.accountID, m_contest);

    // The group is listed as the service has it.
    const QList<QTreeWidgetItem *> rows = list()->findItems(m_group, Qt::MatchExactly, 0);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first()->text(1), m_groupName);
    EXPECT_EQ(rows.first()->text(2), m_teacher);
    EXPECT_EQ(rows.first()->text(5), u"0"_s);

    // Nothing to apply to until a row is chosen, and No sends nothing.
    EXPECT_FALSE(button(u"button_ok"_s)->isEnabled());
    selectGroup();
    EXPECT_TRUE(button(u"button_ok"_s)->isEnabled());
    // answerNext(false) answers the confirmation question with No, and the check below shows that
    // nothing is sent.
    m_harness->login.answerNext(false);
    button(u"button_ok"_s)->click();
    EXPECT_TRUE(m_harness->script.argumentsOf(u"Group_ShenQing"_s).isEmpty());

    m_harness->login.answerNext(true);
    button(u"button_ok"_s)->click();
    EXPECT_EQ(m_harness->status(), u"申请成功。"_s);
    EXPECT_FALSE(m_harness->busy());
    EXPECT_TRUE(button(u"button_ok"_s)->isEnabled());
    // The application sends the group id, then the contest account's id.
    EXPECT_EQ(m_harness->script.lastArguments(u"Group_ShenQing"_s), (QStringList{m_group, QString::number(m_contest)}));
    // Checked over the teacher's own connection, so the application is on the server and not only
    // in the script.
    EXPECT_EQ(ids(m_teacherSoap->Group_getShenQingList4BCB(m_group)), QStringList{QString::number(m_contest)});
    const QStringList shown = PaneHarness<>::shownTexts();
    EXPECT_EQ(shown.value(0), u"确实要申请加入？"_s);
    EXPECT_EQ(MessageBox::shown().value(0).caption, u"明沼模拟炒股软件"_s);

    // Leaving: once it works, then there is nothing left to leave.
    m_harness->login.answerNext(true);
    button(u"button_quit"_s)->click();
    EXPECT_EQ(m_harness->status(), u"退出成功。"_s);
    EXPECT_TRUE(button(u"button_quit"_s)->isEnabled());
    EXPECT_TRUE(m_teacherSoap->Group_getShenQingList4BCB(m_group).isEmpty());
    // The second quit finds nothing to leave; the service's refusal shows as 退出失败, yet both calls
    // went out with the contest account.
    m_harness->login.answerNext(true);
    button(u"button_quit"_s)->click();
    EXPECT_EQ(m_harness->status(), u"退出失败。"_s);
    EXPECT_EQ(m_harness->script.argumentsOf(u"Group_Quit"_s),
              (QList<QStringList>{{QString::number(m_contest)}, {QString::number(m_contest)}}));

    button(u"button_return"_s)->click();
    // The harness's dialog pointer turns null only once the dialog is destroyed; the contest
    // account stays current after that.
    EXPECT_TRUE(QTest::qWaitFor([this] { return m_harness->dialog.isNull(); }, 5000));
    EXPECT_EQ(info.currentAccount.accountID, m_contest);
}

TEST_F(JoinTest, WithoutAContestAccountTheCurrentOneApplies)
{
    Option::OperatorInfo &info = m_harness->login.client.operatorInfo;
    // With every account typed VIP none is a contest account, so open keeps the current one at
    // index 0, the free account.
    for (NS_service::AccountInfo &account : info.accounts) {
        account.accountType = u"VIP账户"_s;
    }
    info.setCurrentAccountIndex(0);
    open();
    EXPECT_EQ(info.currentAccount.accountID, m_free);
    selectGroup();
    m_harness->login.answerNext(true);
    button(u"button_ok"_s)->click();
    EXPECT_EQ(m_harness->script.lastArguments(u"Group_ShenQing"_s), (QStringList{m_group, QString::number(m_free)}));
}

TEST_F(JoinTest, FailuresSayWhatFailedAndKeepTheGroupsShown)
{
    open();
    // The row count is remembered so the failed reload at the end can be shown to keep the rows.
    const int groups = list()->topLevelItemCount();
    ASSERT_GT(groups, 0);

    struct Case
    {
        const char *name;
        QString operation;
        bool transport;
        QString button;
        QString status;
    };
    for (const Case &c :
         {Case{"apply fault", u"Group_ShenQing"_s, false, u"button_ok"_s, u"申请失败。"_s},
          Case{"apply transport", u"Group_ShenQing"_s, true, u"button_ok"_s, u"网络故障，请联系客服："_s},
          Case{"quit fault", u"Group_Quit"_s, false, u"button_quit"_s, u"退出失败。"_s}}) {
        SCOPED_TRACE(c.name);
        // The flag picks a transport failure (true) or a service fault (false); the status is
        // matched by its start because the transport text has more after it.
        m_harness->script.failures = {{c.operation, c.transport}};
        selectGroup();
        m_harness->login.answerNext(true);
        button(c.button)->click();
        EXPECT_TRUE(m_harness->status().startsWith(c.status)) << m_harness->status().toStdString();
        EXPECT_FALSE(m_harness->busy());
        EXPECT_TRUE(button(c.button)->isEnabled());
    }

    // A failed reload shows the groups kept before.
    m_harness->script.failures = {{u"Group_query_DataSetAll4BCB"_s, false}};
    // start() reruns the load directly, without reopening the dialog.
    m_harness->dialog->start();
    EXPECT_EQ(m_harness->status(), u"获取团队数据...错误。"_s);
    EXPECT_EQ(list()->topLevelItemCount(), groups);
}

class ApproveTest : public GroupTest
{
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        // teacher<>() puts the fixture's group in adminGroup, so the dialog lists the applications
        // to that group.
        m_harness = teacher<TfrmGroupPiZhun>();
    }
    TfrmGroupPiZhun &open()
    {
        TfrmGroupPiZhun &dialog = m_harness->create(true);
        EXPECT_TRUE(m_harness->waitForStatus(u"获取请求加入账户数据...完成。"_s)) << m_harness->status().toStdString();
        return dialog;
    }
    QTreeWidget *list() const { return m_harness->widget<QTreeWidget>(u"ListView_ChiGu"_s); }
    QPushButton *button(const QString &name) const { return m_harness->widget<QPushButton>(name); }
    // Approving and turning away both need a chosen row; approve-all does not.
    void expectNoRowActions() const
    {
        EXPECT_FALSE(button(u"button_ok"_s)->isEnabled());
        EXPECT_FALSE(button(u"button_quit"_s)->isEnabled());
    }
    void select(int row) { list()->setCurrentItem(list()->topLevelItem(row)); }

    std::unique_ptr<DialogHarness<TfrmGroupPiZhun>> m_harness;
};

TEST_F(ApproveTest, ApproveOneThenTurnOneAwayReloadingAfterEach)
{
    const QString a = applicant(), b = applicant(), c = applicant();
    TfrmGroupPiZhun &dialog = open();
    ASSERT_EQ(list()->topLevelItemCount(), 3);
    EXPECT_EQ(column(list(), 0), (QStringList{m_names[a], m_names[b], m_names[c]}));
    // Column 4 shows the free account's capital as 100000.00, and column 22, the last of 23, shows
    // the fixture's day.
    EXPECT_EQ(list()->topLevelItem(0)->text(4), u"100000.00"_s);
    EXPECT_EQ(list()->topLevelItem(0)->text(22), u"2026-12-09"_s);
    EXPECT_EQ(list()->columnCount(), 23);
    expectNoRowActions();

    select(1);
    EXPECT_TRUE(button(u"button_ok"_s)->isEnabled());
    EXPECT_TRUE(button(u"button_quit"_s)->isEnabled());
    m_harness->login.answerNext(true);
    button(u"button_ok"_s)->click();
    EXPECT_EQ(dialog.actionText(), u"批准成功。"_s);
    // Group_PiZhun gets the group id, the account id and the group name.
    EXPECT_EQ(m_harness->script.lastArguments(u"Group_PiZhun"_s), (QStringList{m_group, b, m_groupName}));
    EXPECT_EQ(ids(m_teacherSoap->Group_getPiZhunList4BCB(m_group)), QStringList{b});
    // After approving, the list reloads without b and with no row chosen, so the row actions turn
    // off while approve-all stays on.
    EXPECT_EQ(m_harness->status(), u"获取请求加入账户数据...完成。"_s);
    EXPECT_EQ(column(list(), 0), (QStringList{m_names[a], m_names[c]}));
    expectNoRowActions();
    EXPECT_TRUE(button(u"button_okALL"_s)->isEnabled());

    // No turns nobody away.
    select(0);
    // No is the answer, so nothing is turned away.
    m_harness->login.answerNext(false);
    button(u"button_quit"_s)->click();
    EXPECT_TRUE(m_harness->script.argumentsOf(u"Group_ShenQing_fan"_s).isEmpty());

    m_harness->login.answerNext(true);
    button(u"button_quit"_s)->click();
    EXPECT_EQ(dialog.actionText(), u"剔出成功。"_s);
    EXPECT_EQ(m_harness->script.lastArguments(u"Group_ShenQing_fan"_s), QStringList{a});
    EXPECT_EQ(column(list(), 0), QStringList{m_names[c]});
    expectNoRowActions();
    // One question per click: approve once, then turn away twice, answered No and then Yes.
    EXPECT_EQ(PaneHarness<>::shownTexts(), (QStringList{u"批准加入？"_s, u"剔出？"_s, u"剔出？"_s}));
}

TEST_F(ApproveTest, ApproveAllSendsTheTrimmedIdsInOneCall)
{
    const QString a = applicant(), b = applicant(), c = applicant();
    // The list as a service that pads its ids would send it.
    NS_service::ArrayOfAccountInfoDetail padded = m_teacherSoap->Group_getShenQingList4BCB(m_group);
    ASSERT_EQ(padded.size(), 3);
    padded[0].id = u" "_s + a + u" "_s;
    padded[1].id = b + u"  "_s;
    padded[2].id = u"\t"_s + c;
    m_harness->script.answers[u"Group_getShenQingList4BCB"_s] = padded;
    TfrmGroupPiZhun &dialog = open();

    m_harness->login.answerNext(true);
    button(u"button_okALL"_s)->click();
    EXPECT_EQ(dialog.actionText(), u"批准成功。"_s);
    // One call, with the ids trimmed and joined by commas in list order.
    EXPECT_EQ(m_harness->script.argumentsOf(u"Group_PiZhunList"_s),
              (QList<QStringList>{{m_group, a + u","_s + b + u","_s + c, m_groupName}}));
    EXPECT_EQ(ids(m_teacherSoap->Group_getPiZhunList4BCB(m_group)), (QStringList{a, b, c}));
    // Two loads: the one on open and the reload after approving.
    EXPECT_EQ(m_harness->script.argumentsOf(u"Group_getShenQingList4BCB"_s).size(), 2) << "reloaded";
    EXPECT_TRUE(button(u"button_okALL"_s)->isEnabled());
}

TEST_F(ApproveTest, AnEmptyListApprovesNobody)
{
    TfrmGroupPiZhun &dialog = open();
    EXPECT_EQ(list()->topLevelItemCount(), 0);
    // With no rows, the approve-all click and the direct handler calls ask nothing and call
    // nothing beyond the first load.
    button(u"button_okALL"_s)->click();
    dialog.button_okClick();
    dialog.button_quitClick();
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_EQ(m_harness->script.calls, QStringList{u"Group_getShenQingList4BCB"_s});
    EXPECT_TRUE(dialog.actionText().isEmpty());
}

TEST_F(ApproveTest, AFailedApprovalIsReportedAndTheListStillReloads)
{
    const QString a = applicant();
    struct Case
    {
        const char *name;
        QString operation;
        bool transport;
        QString button;
        QString text;
    };
    TfrmGroupPiZhun &dialog = open();
    // Each failure is reported in actionText and the reload still follows, so the calls are the
    // operation and then the list.
    for (const Case &c :
         {Case{"approve transport", u"Group_PiZhun"_s, true, u"button_ok"_s, u"网络故障，请联系客服："_s},
          Case{"approve fault", u"Group_PiZhun"_s, false, u"button_ok"_s, u"批准失败。"_s},
          Case{"all fault", u"Group_PiZhunList"_s, false, u"button_okALL"_s, u"批准失败。"_s},
          Case{"reject fault", u"Group_ShenQing_fan"_s, false, u"button_quit"_s, u"剔出失败。"_s}}) {
        SCOPED_TRACE(c.name);
        m_harness->script.failures = {{c.operation, c.transport}};
        m_harness->script.calls.clear();
        select(0);
        m_harness->login.answerNext(true);
        button(c.button)->click();
        EXPECT_TRUE(dialog.actionText().startsWith(c.text)) << dialog.actionText().toStdString();
        EXPECT_EQ(m_harness->script.calls, (QStringList{c.operation, u"Group_getShenQingList4BCB"_s}));
        EXPECT_EQ(m_harness->status(), u"获取请求加入账户数据...完成。"_s);
        EXPECT_TRUE(button(u"button_okALL"_s)->isEnabled());
        EXPECT_EQ(column(list(), 0), QStringList{m_names[a]});
    }

    // The reload fails too: its own text, the applications kept before.
    m_harness->script.failures = {{u"Group_PiZhun"_s, true}, {u"Group_getShenQingList4BCB"_s, true}};
    select(0);
    m_harness->login.answerNext(true);
    button(u"button_ok"_s)->click();
    EXPECT_TRUE(m_harness->status().startsWith(u"网络故障，请联系客服："_s));
    EXPECT_FALSE(m_harness->busy());
    EXPECT_EQ(column(list(), 0), QStringList{m_names[a]});
    m_harness->script.failures = {{u"Group_getShenQingList4BCB"_s, false}};
    // A service fault on a bare reload gives its own failure text, keeps the rows and leaves no
    // row chosen.
    dialog.start();
    EXPECT_EQ(m_harness->status(), u"获取请求加入账户数据...失败。"_s);
    EXPECT_EQ(column(list(), 0), QStringList{m_names[a]});
    expectNoRowActions();
}

TEST_F(ApproveTest, TheHomePageOpensOnlyAWebAddressOfTheChosenApplicant)
{
    const QString a = applicant();
    TfrmGroupPiZhun &dialog = open();
    auto *entry = dialog.findChild<QMenu *>(u"PopupMenu1"_s)->findChild<QAction *>(u"N1"_s);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), u"个人主页"_s);

    // No row chosen: nothing is asked.
    entry->trigger();
    EXPECT_TRUE(m_harness->script.argumentsOf(u"URL_MainPage"_s).isEmpty());

    struct Case
    {
        QString answer;
        bool opened;
    };
    select(0);
    // Only http and https answers are opened; the file and javascript schemes, a relative name and
    // an empty answer are not.
    for (const Case &c : {Case{u"http://127.0.0.1/home?u=1"_s, true}, Case{u"https://127.0.0.1/h"_s, true},
                          Case{u"file:///etc/passwd"_s, false}, Case{u"javascript:alert(1)"_s, false},
                          Case{u"home.html"_s, false}, Case{QString(), false}}) {
        SCOPED_TRACE(c.answer.toStdString());
        UrlOpener::clearOpened();
        m_harness->script.answers[u"URL_MainPage"_s] = c.answer;
        entry->trigger();
        EXPECT_EQ(UrlOpener::opened(), c.opened ? QStringList{c.answer} : QStringList());
    }
    // The call sends the teacher's name and password, then the applicant's login name.
    EXPECT_EQ(m_harness->script.lastArguments(u"URL_MainPage"_s), (QStringList{m_teacher, password(), m_names[a]}));

    // A failing call opens nothing and shows nothing.
    UrlOpener::clearOpened();
    // A transport failure opens nothing and shows no message box.
    m_harness->script.failures = {{u"URL_MainPage"_s, true}};
    entry->trigger();
    EXPECT_TRUE(UrlOpener::opened().isEmpty());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

TEST_F(ApproveTest, AnApplicantsAccountWindowOpensOnTheAccountTheyAppliedWith)
{
    const QString a = applicant(), b = vipApplicant();
    TfrmGroupPiZhun &dialog = open();
    // An Enter the list let through would press this button and ask to approve.
    button(u"button_ok"_s)->setDefault(true);

    struct Case
    {
        Ask how;
        int row;
        QString account;
        QStringList accountNames;
        QString openingCapital;
    };
    // The VIP applicant applied with their VIP account, so it is listed first and its opening
    // capital is 1000000, against 100000 for the free account.
    const QStringList vipFirst{u"VIP账户"_s, u"免费账户"_s};
    for (const Case &c :
         {Case{Ask::DoubleClick, 1, b, vipFirst, u"1000000"_s}, Case{Ask::Menu, 0, a, {u"免费账户"_s}, u"100000"_s},
          Case{Ask::Enter, 1, b, vipFirst, u"1000000"_s}}) {
        SCOPED_TRACE(askName(c.how));
        m_harness->script.calls.clear();
        askForAccount(&dialog, list(), c.row, c.how);
        TfrmAccountInformation *window = accountWindow(&dialog);
        expectAccountShown(window, m_names[c.account], c.account, c.accountNames, c.openingCapital);
        // The user's accounts were asked for by name, and the window's own calls go the dialog's way.
        EXPECT_EQ(m_harness->script.calls.value(0), u"getAccountInfoList"_s);
        EXPECT_EQ(m_harness->script.lastArguments(u"getAccountInfoList"_s), QStringList{m_names[c.account]});
        EXPECT_EQ(m_harness->script.lastArguments(u"Accountquery_detail"_s), QStringList{c.account});
        // Deleting the window lets accountWindow() find a fresh one in the next case.
        delete window;
        // After the window goes, the dialog's status holds the text of the account-list fetch that
        // the window's calls reported there.
        EXPECT_EQ(m_harness->status(), u"获取账户列表...完成。"_s);
    }
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_TRUE(m_harness->script.argumentsOf(u"Group_PiZhun"_s).isEmpty());
    // Opening account windows changed no application: both rows remain.
    EXPECT_EQ(column(list(), 0), (QStringList{m_names[a], m_names[b]}));
}

} // namespace
