// Removing members from a group against a real simserver: the member list's columns, removal with its
// recount, the button after every reload, a recount that fails, the failures of the list, and a member's
// account window, or the message when the service no longer knows the member.
#include "GroupFixture.h"
#include "TfrmGroupMemberMange.h"

#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh TfrmGroupMemberMange through the teacher harness from GroupTest. open()
// shows the dialog and waits for its first member list, so every test starts from a loaded, idle
// dialog.
class MemberManageTest : public GroupTest
{
protected:
    void SetUp() override
    {
        // The base setup runs first, and the harness is built only after it.
        GroupTest::SetUp();
        // SetUp reassigns this for every test, so one test's harness, its script log and its
        // answers never reach the next.
        m_harness = teacher<TfrmGroupMemberMange>();
    }
    TfrmGroupMemberMange &open()
    {
        TfrmGroupMemberMange &dialog = m_harness->create(true);
        // The wait ends on the load's completion status. EXPECT is used rather than ASSERT so the
        // dialog is still returned after a timeout, and the status actually shown is printed.
        EXPECT_TRUE(m_harness->waitForStatus(u"获取成员入账户数据...完成。"_s)) << m_harness->status().toStdString();
        return dialog;
    }
    // The tree is looked up by object name on every call, so it works again right after open()
    // builds the dialog.
    QTreeWidget *list() const { return m_harness->widget<QTreeWidget>(u"ListView_ChiGu"_s); }
    QPushButton *ok() const { return m_harness->widget<QPushButton>(u"button_ok"_s); }
    // topLevelItem gives null for a row out of range, and setCurrentItem(nullptr) then clears the
    // current item instead of choosing one.
    void select(int row) { list()->setCurrentItem(list()->topLevelItem(row)); }

    std::unique_ptr<DialogHarness<TfrmGroupMemberMange>> m_harness;
};

// Two members and one applicant are created, but only the two members become rows, in creation
// order. The figures are read by fixed column index out of the 46 columns.
TEST_F(MemberManageTest, MembersAreListedWithTheirFiguresAndApplicantsAreNot)
{
    const QString a = member(), b = member();
    applicant();
    open();
    // This is an ASSERT because the checks below read columns up to index 45, which would not
    // exist in a narrower list.
    ASSERT_EQ(list()->columnCount(), 46);
    EXPECT_EQ(column(list(), 0), (QStringList{a, b}));
    EXPECT_EQ(column(list(), 1), (QStringList{m_names[a], m_names[b]}));
    const QTreeWidgetItem *row = list()->topLevelItem(0);
    EXPECT_EQ(list()->headerItem()->text(24), u"总资产"_s);
    EXPECT_EQ(row->text(24), u"100000.00"_s);
    EXPECT_EQ(list()->headerItem()->text(35), u"开户日期"_s);
    EXPECT_EQ(row->text(35), u"2026-12-09"_s);
    EXPECT_EQ(row->text(3), m_groupName);
    EXPECT_EQ(row->text(4), u"100000.00"_s) << "cash";
    EXPECT_EQ(row->text(34), u"100000"_s) << "opening amount";
    EXPECT_EQ(list()->columnWidth(0), 70);
    EXPECT_EQ(list()->columnWidth(45), 100);
}

TEST_F(MemberManageTest, RemovingAMemberRecountsAndReloads)
{
    const QString a = member(), b = member();
    TfrmGroupMemberMange &dialog = open();
    // A freshly loaded list has no current row, so removal stays disabled until select() picks
    // one.
    EXPECT_FALSE(ok()->isEnabled());
    select(1);
    EXPECT_TRUE(ok()->isEnabled());

    // The first click gets a no to the dialog's question. The call log still holds only the load
    // from open(), so declining sends nothing to the service.
    m_harness->login.answerNext(false);
    ok()->click();
    EXPECT_EQ(m_harness->script.calls, QStringList{u"Group_getPiZhunList4BCB"_s});

    // With a yes, the calls go in this order: quit for the chosen member, recount for the group,
    // then a reload of the list.
    m_harness->login.answerNext(true);
    ok()->click();
    EXPECT_EQ(dialog.actionText(), u"剔出成功。"_s);
    EXPECT_EQ(m_harness->script.calls, (QStringList{u"Group_getPiZhunList4BCB"_s, u"Group_Quit"_s,
                                                    u"Group_Update_groupcount"_s, u"Group_getPiZhunList4BCB"_s}));
    // Row 1 is the second member created, so Group_Quit receives b's id and nothing else.
    EXPECT_EQ(m_harness->script.lastArguments(u"Group_Quit"_s), QStringList{b});
    EXPECT_EQ(m_harness->script.lastArguments(u"Group_Update_groupcount"_s), QStringList{m_group});
    // Asking the server directly shows that the removal really happened there, and not only in the
    // shown list.
    EXPECT_EQ(ids(m_teacherSoap->Group_getPiZhunList4BCB(m_group)), QStringList{a});
    EXPECT_EQ(column(list(), 0), QStringList{a});
    EXPECT_EQ(m_harness->status(), u"获取成员入账户数据...完成。"_s);
    // The reload leaves no current row, so the button falls back to disabled.
    EXPECT_FALSE(ok()->isEnabled());
    // The question is asked on both clicks, including the one that was declined.
    EXPECT_EQ(PaneHarness<>::shownTexts(), (QStringList{u"剔出成员？"_s, u"剔出成员？"_s}));
}

TEST_F(MemberManageTest, AFailedRemovalIsReportedAndTheListStillReloads)
{
    const QString a = member();
    TfrmGroupMemberMange &dialog = open();
    // name labels the trace; script sets this case's answers and failures; calls is the exact call
    // sequence expected after the log is cleared; text is the expected prefix of the action text.
    struct Case
    {
        const char *name;
        std::function<void(ServiceScript &)> script;
        QStringList calls;
        QString text;
    };
    const QString list0 = u"Group_getPiZhunList4BCB"_s;
    const QString quit = u"Group_Quit"_s;
    const QString recount = u"Group_Update_groupcount"_s;
    for (const Case &c : {
             Case{"recount answers no",
                  [&](ServiceScript &s) {
                      // Quit must answer yes, or the recount would never be called.
                      s.answers[quit] = true;
                      s.answers[recount] = false;
                  },
                  {quit, recount, list0},
                  u"剔出失败。"_s},
             Case{
                 "quit answers no", [&](ServiceScript &s) { s.answers[quit] = false; }, {quit, list0}, u"剔出失败。"_s},
             Case{"quit fault", [&](ServiceScript &s) { s.failures[quit] = false; }, {quit, list0}, u"剔出失败。"_s},
             Case{"recount transport",
                  [&](ServiceScript &s) {
                      s.answers[quit] = true;
                      s.failures[recount] = true;
                  },
                  {quit, recount, list0},
                  u"网络故障，请联系客服："_s},
         }) {
        // The script is emptied before each case so answers from earlier cases do not leak in, and
        // calls records only this case's click.
        SCOPED_TRACE(c.name);
        m_harness->script.answers.clear();
        m_harness->script.failures.clear();
        m_harness->script.calls.clear();
        c.script(m_harness->script);
        select(0);
        m_harness->login.answerNext(true);
        ok()->click();
        // startsWith is used because the transport message carries more text after the expected
        // prefix.
        EXPECT_TRUE(dialog.actionText().startsWith(c.text)) << dialog.actionText().toStdString();
        EXPECT_EQ(m_harness->script.calls, c.calls);
        // The scripted answers stand in for the real quit, so member a is still listed after every
        // case.
        EXPECT_EQ(column(list(), 0), QStringList{a});
        EXPECT_FALSE(ok()->isEnabled());
    }
    // The scripted answers kept the member in the group (the real Group_Quit was never reached).
    EXPECT_EQ(ids(m_teacherSoap->Group_getPiZhunList4BCB(m_group)), QStringList{a});
}

TEST_F(MemberManageTest, AFailedListKeepsTheMembersShownAndTheMenuNeedsARow)
{
    const QString a = member();
    TfrmGroupMemberMange &dialog = open();
    // A fault (false) gives the plain failed status, and the rows from the earlier load stay
    // shown.
    m_harness->script.failures = {{u"Group_getPiZhunList4BCB"_s, false}};
    // start() runs the list load again directly, without reopening the dialog.
    dialog.start();
    EXPECT_EQ(m_harness->status(), u"获取成员账户数据...失败。"_s);
    EXPECT_EQ(column(list(), 0), QStringList{a});
    // A transport failure (true) gives the network message instead.
    m_harness->script.failures = {{u"Group_getPiZhunList4BCB"_s, true}};
    dialog.start();
    EXPECT_TRUE(m_harness->status().startsWith(u"网络故障，请联系客服："_s));
    // The busy state is cleared after a failed load, so the dialog accepts input again.
    EXPECT_FALSE(m_harness->busy());

    // The entry is reached through the popup menu's children by object name; the ASSERT stops the
    // test before a null action could be triggered.
    auto *entry = dialog.findChild<QMenu *>(u"PopupMenu1"_s)->findChild<QAction *>(u"N1"_s);
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    // With no row chosen, triggering N1 never calls URL_MainPage.
    EXPECT_TRUE(m_harness->script.argumentsOf(u"URL_MainPage"_s).isEmpty());
    select(0);
    entry->trigger();
    // The page is asked for with the teacher's login, the password and the member's user name, not
    // the member's id.
    EXPECT_EQ(m_harness->script.lastArguments(u"URL_MainPage"_s), (QStringList{m_teacher, password(), m_names[a]}));
    // The service's own answer: the member's page on the service.
    EXPECT_EQ(UrlOpener::opened(), QStringList{s_server->base() + u"/user/"_s + m_names[a]});
}

TEST_F(MemberManageTest, AMembersAccountWindowOpensFromTheListAndTheMenu)
{
    // The second member has two accounts and a larger opening capital, as the expected values in
    // the cases show.
    const QString a = member(), b = member(true);
    TfrmGroupMemberMange &dialog = open();
    // An Enter the list let through would press this button and ask to remove.
    ok()->setDefault(true);

    // No row chosen: the menu entry asks nothing.
    dialog.findChild<QMenu *>(u"PopupMenu1"_s)->findChild<QAction *>(u"N2"_s)->trigger();
    // The call log still holds only the initial load, so the N2 entry sent nothing and opened no
    // window.
    EXPECT_EQ(m_harness->script.calls, QStringList{u"Group_getPiZhunList4BCB"_s});
    EXPECT_EQ(accountWindow(&dialog), nullptr);

    struct Case
    {
        Ask how;
        int row;
        QString account;
        QStringList accountNames;
        QString openingCapital;
    };
    for (const Case &c : {Case{Ask::DoubleClick, 0, a, {u"免费账户"_s}, u"100000"_s},
                          Case{Ask::Menu, 1, b, {u"VIP账户"_s, u"免费账户"_s}, u"1000000"_s},
                          Case{Ask::Enter, 0, a, {u"免费账户"_s}, u"100000"_s}}) {
        SCOPED_TRACE(askName(c.how));
        askForAccount(&dialog, list(), c.row, c.how);
        TfrmAccountInformation *window = accountWindow(&dialog);
        expectAccountShown(window, m_names[c.account], c.account, c.accountNames, c.openingCapital);
        EXPECT_EQ(m_harness->script.lastArguments(u"getAccountInfoList"_s), QStringList{m_names[c.account]});
        // The window is deleted before the next way is tried, so each case looks only at the
        // window its own request opened.
        delete window;
    }
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_TRUE(m_harness->script.argumentsOf(u"Group_Quit"_s).isEmpty());
}

TEST_F(MemberManageTest, AMemberTheServiceNoLongerKnowsGivesAMessageAndNoWindow)
{
    const QString a = member();
    TfrmGroupMemberMange &dialog = open();
    const QString gone = u"找不到用户“"_s + m_names[a] + u"”的账户 "_s + a + u"，可能已被删除。"_s;
    // The user is still there but the listed account is no longer theirs.
    NS_service::AccountInfo other;
    // Adding 1000 to a's id gives an account number that differs from the listed one, so the user
    // exists but owns no account matching the row.
    other.accountID = a.toUInt() + 1000;
    other.accountName = u"免费账户"_s;
    other.accountType = u"普通账户"_s;
    struct Case
    {
        const char *name;
        std::function<void(ServiceScript &)> script;
        QString text;
    };
    const QString lookup = u"getAccountInfoList"_s;
    for (const Case &c : {
             // What the service answers for a name it does not know.
             Case{"user gone", [&](ServiceScript &s) { s.answers[lookup] = NS_service::ArrayOfAccountInfo(); }, gone},
             Case{"account gone", [&](ServiceScript &s) { s.answers[lookup] = NS_service::ArrayOfAccountInfo{other}; },
                  gone},
             Case{"fault", [&](ServiceScript &s) { s.failures[lookup] = false; }, u"获取账户列表...失败。"_s},
             Case{"transport", [&](ServiceScript &s) { s.failures[lookup] = true; }, u"网络故障，请联系客服："_s},
         }) {
        SCOPED_TRACE(c.name);
        m_harness->script.answers.clear();
        m_harness->script.failures.clear();
        m_harness->script.calls.clear();
        MessageBox::clearShown();
        c.script(m_harness->script);
        // Every case asks for row 0 by double-click; only the scripted lookup answer changes
        // between cases.
        askForAccount(&dialog, list(), 0, Ask::DoubleClick);
        EXPECT_EQ(accountWindow(&dialog), nullptr);
        const QStringList shown = PaneHarness<>::shownTexts();
        // Each failure shows exactly one pane text, and the status bar repeats that same text.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.first().startsWith(c.text)) << shown.first().toStdString();
        EXPECT_EQ(m_harness->status(), shown.first());
        EXPECT_FALSE(m_harness->busy());
        // A failed lookup makes only the lookup call: it neither reloads the list nor removes
        // anyone.
        EXPECT_EQ(m_harness->script.calls, QStringList{lookup});
        EXPECT_EQ(column(list(), 0), QStringList{a});
    }
}

} // namespace
