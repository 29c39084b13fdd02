#pragma once

#include "TFrameAccountPane.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TFrameChiGu;
}

/// The holdings pane: every position of one account with its current price, its profit or loss after the
/// costs of closing it, and its take-profit and stop-loss prices. Read only. Work code 0: query.
class TFrameChiGu : public TFrameAccountPane
{
    Q_OBJECT

public:
    enum WorkCode : qint32
    {
        QueryWork = 0,
    };

    TFrameChiGu(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);
    ~TFrameChiGu() override;

    const QList<NS_service::ChiGu_forAcoutInformationInfo4BCB> &holdings() const { return m_holdings; }

    /// The 15 columns of a holdings list (other windows show holdings alike).
    static QList<ReportColumn> columns();
    /// A holding's cells in column order.
    static QStringList cells(const NS_service::ChiGu_forAcoutInformationInfo4BCB &row);

    /// Sets the row's current price, profit and profit ratio. `priceAnswer` is the service's current price
    /// (none when the request failed); a price that is missing or not above 0 falls back to the row's own
    /// `xianjia`. A long position is valued at its sale (price less the selling fees), a short one at its
    /// buy-back (price plus the buying fees); profit and ratio are "%7.3f", or "-- " when the cost is 0 or
    /// there is no price.
    static void valueHolding(NS_service::ChiGu_forAcoutInformationInfo4BCB &row,
                             const std::optional<QString> &priceAnswer, const NS_service::JiaoYiShiJianInfo &fees);
    /// The holdings of `accountId` as a holdings list shows them: the query, then one current-price request
    /// per holding (each from a fresh proxy of `service`), each holding valued with `fees`. A failed price
    /// request leaves that holding on the service's own price; a failed query throws as the proxy does.
    static QList<NS_service::ChiGu_forAcoutInformationInfo4BCB>
    queryValued(const std::function<std::unique_ptr<NS_service::ServiceSoap>()> &service, const QString &accountId,
                const NS_service::JiaoYiShiJianInfo &fees);

    void DoBackWork() override;
    void OnBackWorkDone() override;

    void ComboBox_accountNameCloseUp() override;
    void Label50Click();
    void Label2Click();

private:
    void refresh();
    void queryHoldings();
    void showHoldings();

    std::unique_ptr<Ui::TFrameChiGu> m_ui;
    QList<NS_service::ChiGu_forAcoutInformationInfo4BCB> m_holdings;
};
