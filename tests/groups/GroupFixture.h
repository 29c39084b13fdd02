#pragma once

// A class on a real simserver: a teacher administering a group and students who can apply to it, for the
// group administration dialogs.
#include "../account/DialogHarness.h"
#include "GroupRegistry.h"
#include "TfrmAccountInformation.h"

#include <QDate>
#include <QMenu>
#include <QStatusBar>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

class GroupTest : public SimServerTest
{
protected:
    static QString password() { return u"secret1"_s; }

    /// A user with a known id (SimServerTest::addUser keeps it to itself).
    static qint64 addUserWithId(const QString &prefix, QString &name, bool vip = false)
    {
        name = prefix + QString::number(++s_users);
        return s_server->addUser(name, password(), vip);
    }

    void SetUp() override
    {
        SimServerTest::SetUp();
        const qint64 teacher = addUserWithId(u"laoshi"_s, m_teacher);
        m_groupName = u"一班"_s + QString::number(s_users);
        m_group = QString::number(sim::GroupRegistry::create(s_server->world(), teacher, m_groupName,
                                                             QDate(2026, 12, 1), QDate(2026, 12, 31)));
        m_teacherSoap = NS_service::GetServiceSoap(m_teacher, s_server->url());
        ASSERT_TRUE(m_teacherSoap->checkLoginNew201003(m_teacher, password()));
    }

    /// A student with one account that has applied to the group; the account id.
    QString applicant(const QString &prefix = u"xuesheng"_s)
    {
        QString name;
        addUserWithId(prefix, name);
        const auto soap = NS_service::GetServiceSoap(name, s_server->url());
        EXPECT_TRUE(soap->checkLoginNew201003(name, password()));
        const QString account = QString::number(soap->getAccountInfoList(name).value(0).accountID);
        EXPECT_TRUE(soap->Group_ShenQing(m_group, account));
        m_names[account] = name;
        return account;
    }
    /// A VIP student who has applied with the second of their two accounts, the VIP one; its id.
    QString vipApplicant()
    {
        QString name;
        addUserWithId(u"vip"_s, name, true);
        const auto soap = NS_service::GetServiceSoap(name, s_server->url());
        EXPECT_TRUE(soap->checkLoginNew201003(name, password()));
        const auto accounts = soap->getAccountInfoList(name);
        EXPECT_EQ(accounts.size(), 2);
        const QString account = QString::number(accounts.value(1).accountID);
        EXPECT_TRUE(soap->Group_ShenQing(m_group, account));
        m_names[account] = name;
        return account;
    }
    /// A student whose application the teacher has approved.
    QString member(bool vip = false)
    {
        const QString account = vip ? vipApplicant() : applicant();
        EXPECT_TRUE(m_teacherSoap->Group_PiZhun(m_group, account, m_groupName));
        return account;
    }

    /// The teacher's client, its login state naming the group it administers.
    template <class Dialog> std::unique_ptr<DialogHarness<Dialog>> teacher()
    {
        auto harness = std::make_unique<DialogHarness<Dialog>>(*s_server, m_teacher, password());
        NS_service::GroupInfo group;
        group.GroupID = m_group;
        group.GroupName = m_groupName;
        harness->login.client.operatorInfo.adminGroup = group;
        return harness;
    }

    static QStringList ids(const NS_service::ArrayOfAccountInfoDetail &rows)
    {
        QStringList list;
        for (const auto &row : rows) {
            list.append(row.id.value_or(QString()));
        }
        return list;
    }
    static QStringList column(QTreeWidget *list, int column)
    {
        QStringList cells;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            cells << list->topLevelItem(i)->text(column);
        }
        return cells;
    }

    /// The ways to ask for a row's account window.
    enum class Ask
    {
        DoubleClick,
        Enter,
        Menu,
    };
    static const char *askName(Ask how)
    {
        return how == Ask::DoubleClick ? "double-click" : (how == Ask::Enter ? "Enter" : "menu");
    }
    /// Asks `dialog` for the account window of `list`'s row `row` as a user would.
    static void askForAccount(QWidget *dialog, QTreeWidget *list, int row, Ask how)
    {
        QTreeWidgetItem *item = list->topLevelItem(row);
        ASSERT_NE(item, nullptr);
        switch (how) {
        case Ask::DoubleClick: {
            // As the window system delivers one: a click, then the second press as a double-click. On the first
            // cell, as the row is wider than the list.
            const QPoint cell(list->columnWidth(0) / 2, list->visualItemRect(item).center().y());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell);
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, cell);
            break;
        }
        case Ask::Enter:
            list->setCurrentItem(item);
            QTest::keyClick(list, Qt::Key_Return);
            break;
        case Ask::Menu: {
            list->setCurrentItem(item);
            auto *entry = dialog->findChild<QMenu *>(u"PopupMenu1"_s)->findChild<QAction *>(u"N2"_s);
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->text(), u"查看账户"_s);
            entry->trigger();
            break;
        }
        }
    }
    /// The account window open over `dialog`, if any.
    static TfrmAccountInformation *accountWindow(QWidget *dialog)
    {
        return dialog->findChild<TfrmAccountInformation *>();
    }
    /// Checks that `window` shows `name`'s accounts `accountNames` with `account` first and chosen, and has
    /// loaded that one from the service: the chain ran to its end and the figures give its opening capital.
    static void expectAccountShown(TfrmAccountInformation *window, const QString &name, const QString &account,
                                   const QStringList &accountNames, const QString &openingCapital)
    {
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->isModal());
        // The dialogs stay on top; a window below them would be hidden.
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_EQ(window->findChild<QLabel *>(u"label_username"_s)->text(), u"登录名："_s + name);
        QTreeWidget *accounts = window->findChild<QTreeWidget *>(u"listView_Account"_s);
        EXPECT_EQ(column(accounts, 0), accountNames);
        ASSERT_GT(accounts->topLevelItemCount(), 0);
        EXPECT_TRUE(accounts->topLevelItem(0)->isSelected());
        const auto *status = window->findChild<QStatusBar *>(u"StatusBar1"_s);
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return status->currentMessage() == u"获取账户交易流水记录...完成。"_s; }, 10000))
            << status->currentMessage().toStdString();
        EXPECT_EQ(window->Info0().accountId, account);
        const auto *figures = window->findChild<QTreeWidget *>(u"listView_AccountInfo"_s);
        const QList<QTreeWidgetItem *> opening = figures->findItems(u"开户金额"_s, Qt::MatchExactly, 0);
        ASSERT_EQ(opening.size(), 1);
        EXPECT_EQ(opening.first()->text(1), openingCapital);
    }

    QString m_teacher;
    QString m_group;
    QString m_groupName;
    std::unique_ptr<NS_service::ServiceSoap> m_teacherSoap;
    std::map<QString, QString> m_names;
};
