#pragma once

#include "TfrmBase.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace Ui {
class TfrmSerchAccountInfomation;
}

class QTimer;
class ReportList;

/// The window "搜索用户": the accounts of a user found by the experts' user search, one row of key figures
/// each (loaded one after the other once the window shows: work code 1), and "确定收藏" to follow the chosen
/// one as an expert (work code 2).
class TfrmSerchAccountInfomation : public TfrmBase
{
    Q_OBJECT

public:
    enum WorkCode : qint32
    {
        DetailWork = 1,
        FollowWork = 2,
    };

    /// `accounts` (copied) are `userName`'s. The window frees itself when closed.
    TfrmSerchAccountInfomation(QWidget *parent, Option::AppContext &context, const QString &userName,
                               const QList<NS_service::AccountInfo> &accounts);
    ~TfrmSerchAccountInfomation() override;

    const QString &userName() const { return m_userName; }
    /// How many accounts have their row.
    int nextIndex() const { return m_nextIndex; }
    const QString &accountToFollow() const { return m_accountToFollow; }
    ReportList *accountList() const { return m_list; }

    /// Fires once, 200 ms after the window first shows, and starts the loading.
    QTimer *Timer1 = nullptr;

    void DoBackWork() override;
    void OnBackWorkDone() override;

    void Timer1Timer();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void firstShown() override;

private:
    void loadNext();
    void queryDetail();
    void follow();

    std::unique_ptr<Ui::TfrmSerchAccountInfomation> m_ui;
    QList<NS_service::AccountInfo> m_accounts;
    QString m_userName;
    int m_nextIndex = 0;
    std::optional<NS_service::AccountInfoDetail> m_detail;
    QString m_accountToFollow;
    ReportList *m_list = nullptr;
};
