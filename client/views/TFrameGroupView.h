#pragma once

#include "ReportList.h"
#include "TFrameBase.h"

#include <QList>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QTimer;

namespace Ui {
class TFrameGroupView;
}

/// The profit rankings ("收益排行"): all free accounts, all VIP accounts or one group's members, ranked for
/// the day, week, month, quarter or year. A member's home page opens from the list, and a member can be
/// followed as an expert. When viewing experts costs coins, a panel shows the fee rules.
class TFrameGroupView : public TFrameBase
{
    Q_OBJECT

public:
    enum WorkCode : qint32
    {
        GroupsWork = 0,
        GroupMembersWork = 1,
        CategoryMembersWork = 2,
        FollowWork = 4,
        FeeRulesWork = 5,
    };

    /// The hidden column with the account id.
    static constexpr int IdColumn = 23;
    /// The column whose figure colours a row ("今日收益").
    static constexpr int TodayGainColumn = 8;

    TFrameGroupView(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);
    ~TFrameGroupView() override;

    QTimer *Timer1 = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *N1 = nullptr;
    QAction *N3 = nullptr;

    const QList<NS_service::GroupInfo> &groups() const { return m_groups; }
    const QList<NS_service::AccountInfoDetail> &members() const { return m_members; }
    ReportList *reportList() const { return m_report; }

    /// The 24 columns of the member list.
    static QList<ReportColumn> columns();
    /// A member's cells in column order.
    static QStringList cells(const NS_service::AccountInfoDetail &member);
    /// "比赛时间： 2011-04-05至 2011-06-30，会员数量：12。" for a group.
    static QString periodText(const NS_service::GroupInfo &group);
    /// The word of a validity unit ("d" → "天"); empty for an unknown unit.
    static QString unitWord(const QString &unit);

    void Timer1Timer();
    void comboBox_GroupCloseUp();
    void radioButton1Click();
    void N1Click();
    void N3Click();

    void DoBackWork() override;
    void OnBackWorkDone() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void run(qint32 code, const QString &status);
    void loadMembers();
    int rankingType() const;
    void showFeeRules();
    void showGroups();
    void showMembers();
    void layOut();

    std::unique_ptr<Ui::TFrameGroupView> m_ui;
    ReportList *m_report = nullptr;
    QList<NS_service::GroupInfo> m_groups;
    QList<NS_service::AccountInfoDetail> m_members;
    QString m_groupId;
    QString m_category;
    QString m_accountId;
    NS_service::JiaoYiShiJianInfo_GaoShou20090502 m_feeRules;
};
