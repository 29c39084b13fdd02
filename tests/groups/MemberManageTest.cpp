// Removing members from a group against a real simserver: the member list's columns, removal with its
// recount, the button after every reload, a recount that fails, and the failures of the list.
#include "GroupFixture.h"
#include "TfrmGroupMemberMange.h"

#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

class MemberManageTest : public GroupTest
{
protected:
    void SetUp() override
    {
        GroupTest::SetUp();
        m_harness = teacher<TfrmGroupMemberMange>();
    }
    TfrmGroupMemberMange &open()
    {
        TfrmGroupMemberMange &dialog = m_harness->create(true);
        EXPECT_TRUE(m_harness->waitForStatus(u"获取成员入账户数据...完成。"_s)) << m_harness->status().toStdString();
        return dialog;
    }
    QTreeWidget *list() const { return m_harness->widget<QTreeWidget>(u"ListView_ChiGu"_s); }
    QPushButton *ok() const { return m_harness->widget<QPushButton>(u"button_ok"_s); }
    void select(int row) { list()->setCurrentItem(list()->topLevelItem(row)); }

    std::unique_ptr<DialogHarness<TfrmGroupMemberMange>> m_harness;
};

TEST_F(MemberManageTest, MembersAreListedWithTheirFiguresAndApplicantsAreNot)
{
    const QString a = member(), b = member();
    applicant();
    open();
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
    EXPECT_FALSE(ok()->isEnabled());
    select(1);
    EXPECT_TRUE(ok()->isEnabled());

    m_harness->login.answerNext(false);
    ok()->click();
    EXPECT_EQ(m_harness->script.calls, QStringList{u"Group_getPiZhunList4BCB"_s});

    m_harness->login.answerNext(true);
    ok()->click();
    EXPECT_EQ(dialog.actionText(), u"剔出成功。"_s);
    EXPECT_EQ(m_harness->script.calls, (QStringList{u"Group_getPiZhunList4BCB"_s, u"Group_Quit"_s,
                                                    u"Group_Update_groupcount"_s, u"Group_getPiZhunList4BCB"_s}));
    EXPECT_EQ(m_harness->script.lastArguments(u"Group_Quit"_s), QStringList{b});
    EXPECT_EQ(m_harness->script.lastArguments(u"Group_Update_groupcount"_s), QStringList{m_group});
    EXPECT_EQ(ids(m_teacherSoap->Group_getPiZhunList4BCB(m_group)), QStringList{a});
    EXPECT_EQ(column(list(), 0), QStringList{a});
    EXPECT_EQ(m_harness->status(), u"获取成员入账户数据...完成。"_s);
    EXPECT_FALSE(ok()->isEnabled());
    EXPECT_EQ(PaneHarness<>::shownTexts(), (QStringList{u"剔出成员？"_s, u"剔出成员？"_s}));
}

TEST_F(MemberManageTest, AFailedRemovalIsReportedAndTheListStillReloads)
{
    const QString a = member();
    TfrmGroupMemberMange &dialog = open();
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
        SCOPED_TRACE(c.name);
        m_harness->script.answers.clear();
        m_harness->script.failures.clear();
        m_harness->script.calls.clear();
        c.script(m_harness->script);
        select(0);
        m_harness->login.answerNext(true);
        ok()->click();
        EXPECT_TRUE(dialog.actionText().startsWith(c.text)) << dialog.actionText().toStdString();
        EXPECT_EQ(m_harness->script.calls, c.calls);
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
    m_harness->script.failures = {{u"Group_getPiZhunList4BCB"_s, false}};
    dialog.start();
    EXPECT_EQ(m_harness->status(), u"获取成员账户数据...失败。"_s);
    EXPECT_EQ(column(list(), 0), QStringList{a});
    m_harness->script.failures = {{u"Group_getPiZhunList4BCB"_s, true}};
    dialog.start();
    EXPECT_TRUE(m_harness->status().startsWith(u"网络故障，请联系客服："_s));
    EXPECT_FALSE(m_harness->busy());

    auto *entry = dialog.findChild<QMenu *>(u"PopupMenu1"_s)->findChild<QAction *>(u"N1"_s);
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    EXPECT_TRUE(m_harness->script.argumentsOf(u"URL_MainPage"_s).isEmpty());
    select(0);
    entry->trigger();
    EXPECT_EQ(m_harness->script.lastArguments(u"URL_MainPage"_s), (QStringList{m_teacher, password(), m_names[a]}));
    // The service's own answer: the member's page on the service.
    EXPECT_EQ(UrlOpener::opened(), QStringList{s_server->base() + u"/user/"_s + m_names[a]});
}

} // namespace
