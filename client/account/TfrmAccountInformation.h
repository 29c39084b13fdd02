#pragma once

#include "TfrmBase.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace Ui {
class TfrmAccountInformation;
}

class QTimer;
class ReportList;

/// The window "账户信息": one user's accounts and, for the chosen one, its figures, its holdings valued
/// as the holdings pane values them and its transaction log. Selecting an account loads the three in a
/// chain (work codes 0 holdings, 3 detail, 1 log); "刷新持股" reloads the holdings alone (code 2), at most
/// once every 30 seconds counted from the last time the holdings list was cleared.
class TfrmAccountInformation : public TfrmBase
{
    Q_OBJECT

public:
    enum WorkCode : qint32
    {
        HoldingsWork = 0,
        LogWork = 1,
        RefreshWork = 2,
        DetailWork = 3,
    };

    /// What the current loads are about: the chosen account and whether the whole log was asked for.
    struct LoadInfo
    {
        QString accountId;
        bool showAll = false;
    };

    /// The seconds the holdings must have stood before "刷新持股" reloads them.
    static constexpr int RefreshGuardSeconds = 30;

    /// `accounts` (copied) are `loginName`'s; the recharge link shows only when `showRechargeLink` is set and
    /// the logged-in user is not in contest mode. The window frees itself when closed; the first account
    /// loads when it is first shown.
    TfrmAccountInformation(QWidget *parent, Option::AppContext &context, bool showRechargeLink,
                           const QString &loginName, const QList<NS_service::AccountInfo> &accounts);
    ~TfrmAccountInformation() override;

    const LoadInfo &Info0() const { return m_info0; }
    int secondsSinceHoldingsCleared() const { return m_secondsSinceCleared; }
    const QList<NS_service::ChiGu_forAcoutInformationInfo4BCB> &holdings() const { return m_holdings; }
    const QList<NS_service::JiaoYiLiuShuiInfo4BCB> &records() const { return m_records; }
    ReportList *holdingsList() const { return m_holdingsList; }
    ReportList *logList() const { return m_logList; }

    /// The one-second tick of the refresh guard.
    QTimer *Timer1 = nullptr;

    void DoBackWork() override;
    void OnBackWorkDone() override;

    void listView_AccountSelectItem();
    void button_ChiGuRefreshClick();
    void StaticText4Click();
    void Timer1Timer();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void firstShown() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void takeSelection();
    void queryHoldings();
    void queryDetail();
    void queryLog();
    void showHoldings();
    void showDetail();
    void showLog();
    void clearHoldings();
    void runStep(qint32 code, const QString &text);

    std::unique_ptr<Ui::TfrmAccountInformation> m_ui;
    QList<NS_service::AccountInfo> m_accounts;
    QString m_loginName;
    LoadInfo m_info0;
    QList<NS_service::ChiGu_forAcoutInformationInfo4BCB> m_holdings;
    QList<NS_service::JiaoYiLiuShuiInfo4BCB> m_records;
    std::optional<NS_service::AccountInfoDetail> m_detail;
    ReportList *m_accountList = nullptr;
    ReportList *m_detailList = nullptr;
    ReportList *m_holdingsList = nullptr;
    ReportList *m_logList = nullptr;
    int m_secondsSinceCleared = 0;
};
