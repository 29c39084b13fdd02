#pragma once

#include "TFrameBase.h"

#include <QList>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QTimer;
class ReportList;

namespace Ui {
class TFrameGaoShou;
}

/// The followed experts ("高手收藏"): the experts the user follows and, for a chosen one, the holdings and the
/// last year of trades of the expert's account. Viewing is a member feature the service charges for; the
/// pane also searches users by name and hands the found accounts to the host.
class TFrameGaoShou : public TFrameBase
{
    Q_OBJECT

public:
    enum WorkCode : qint32
    {
        ListWork = 0,
        ViewWork = 1,
        UnfollowWork = 2,
        TermsWork = 3,
        HoldingsWork = 10,
        LogWork = 11,
        SearchWork = 12,
    };

    TFrameGaoShou(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);
    ~TFrameGaoShou() override;

    /// The one-shot first load, a second after creation.
    QTimer *Timer1 = nullptr;

    const QList<NS_service::GaoShouInfo_client> &experts() const { return m_experts; }
    /// The expert account whose holdings and log are shown (none before the first successful view).
    const QList<NS_service::AccountInfo> &viewedAccount() const { return m_viewed; }
    const NS_service::JiaoYiShiJianInfo_GaoShou20090502 &terms() const { return m_terms; }
    const QList<NS_service::ChiGu_forAcoutInformationInfo4BCB> &holdings() const { return m_holdings; }
    const QList<NS_service::JiaoYiLiuShuiInfo4BCB> &log() const { return m_log; }

    /// The experts list's pop-up menu: "取消收藏" unfollows the expert of the current row.
    QMenu *PopupMenu1 = nullptr;
    QAction *N_unfollow = nullptr;

    void Timer1Timer();
    void listView_AccountClick();
    void BitBtn1Click();
    void N_unfollowClick();

    void DoBackWork() override;
    void OnBackWorkDone() override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void run(qint32 code, const QString &status);
    void loadExperts();
    void loadTerms();
    void viewExpert();
    void loadHoldings();
    void loadLog();
    void searchUser();
    void unfollow();
    void showExperts();
    void FrameResize();

    std::unique_ptr<Ui::TFrameGaoShou> m_ui;
    ReportList *m_holdingsList = nullptr;
    ReportList *m_logList = nullptr;
    QList<NS_service::GaoShouInfo_client> m_experts;
    QList<NS_service::AccountInfo> m_viewed;
    NS_service::JiaoYiShiJianInfo_GaoShou20090502 m_terms;
    QString m_expertLoginName;
    QString m_expertRecordId;
    /// The record id of the expert whose rows the lists show, so a failed view can point back at it.
    QString m_shownRecordId;
    QList<NS_service::ChiGu_forAcoutInformationInfo4BCB> m_holdings;
    QList<NS_service::JiaoYiLiuShuiInfo4BCB> m_log;
    QString m_searchedName;
    QList<NS_service::AccountInfo> m_found;
    /// The expert account the unfollow request names (the row's hidden account id).
    QString m_unfollowAccount;
};
