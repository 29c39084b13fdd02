#pragma once

#include "TFrameSellBase.h"
#include "VipAccount.h"

#include <memory>

namespace Ui {
class TFramePingCang;
}

/// "平仓": a member closes a short position of his VIP account, wholly or in part, by buying the shares
/// back at the latest ask. The list shows the open positions; choosing one shows its quote and proposes
/// the whole position.
class TFramePingCang : public TFrameSellBase
{
    Q_OBJECT

public:
    TFramePingCang(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);
    ~TFramePingCang() override;

    const QList<NS_service::CheDanInfo> &positions() const { return m_positions; }

    /// Members only; there is no trading-time gate once the pane is open. The close, every check made
    /// afresh.
    void button_okClick() override;
    /// Leaving the quantity box: the quantity rules; a valid quantity enables `button_ok` and moves on to it.
    void textBox_num1Exit();

protected:
    QList<QStringList> listQuery(NS_service::ServiceSoap &service) override;
    void rowChosen(int index) override;
    /// The fresh quote, its ask 1 as the close price, the price and quantity rules, then DOmaikong_pingcang.
    void orderStep() override;
    void quoteReady() override;

private:
    /// Ask 1 of the held quote ("0" when there is none) in both price boxes and the work record.
    void showAsk();

    std::unique_ptr<Ui::TFramePingCang> m_ui;
    VipAccount m_vip;
    QList<NS_service::CheDanInfo> m_positions;
    /// The chosen position's key.
    qint32 m_sourceId = 0;
};
