#pragma once

// A class on a real simserver: a teacher administering a group and students who can apply to it, for the
// group administration dialogs.
#include "../account/DialogHarness.h"
#include "GroupRegistry.h"

#include <QDate>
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
    /// A student whose application the teacher has approved.
    QString member()
    {
        const QString account = applicant();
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

    QString m_teacher;
    QString m_group;
    QString m_groupName;
    std::unique_ptr<NS_service::ServiceSoap> m_teacherSoap;
    std::map<QString, QString> m_names;
};
