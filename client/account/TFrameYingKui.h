#pragma once

#include "TFrameAccountPane.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QTreeWidgetItem;

namespace Ui {
class TFrameYingKui;
}

/// The profit and loss targets pane: the sellable holdings of one account; choosing one shows its cost,
/// break-even price, targets and live quote, and the user saves a new take-profit and stop-loss price for
/// it (the service sells the holding when the market reaches either) or cancels both.
///
/// Work codes: 0 load the holdings, 1 save the targets of the chosen holding, 2 its quote.
class TFrameYingKui : public TFrameAccountPane
{
    Q_OBJECT

public:
    enum WorkCode : qint32
    {
        LoadWork = 0,
        SaveWork = 1,
        QuoteWork = 2,
    };

    /// The current choice: which holding (an index into holdings(), -1 for none), its list row when it was
    /// chosen, and the targets to save.
    struct Infomation
    {
        qsizetype record = -1;
        int row = -1;
        double stopLoss = 0;
        double takeProfit = 0;
    };

    /// The quote request: the chosen holding's code and the quote last received.
    struct SELL
    {
        QString code;
        std::optional<NS_service::STRUCTExV3> quote;
    };

    TFrameYingKui(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context);
    ~TFrameYingKui() override;

    const QList<NS_service::ChiGu_forYingKuiInfo> &holdings() const { return m_holdings; }
    const Infomation &choice() const { return m_choice; }
    const SELL &quoteRequest() const { return m_sell; }

    /// A target price as the service is sent it: three decimals, "." whatever the locale.
    static QString targetText(double price);

    void DoBackWork() override;
    void OnBackWorkDone() override;

    void ComboBox_accountNameCloseUp() override;
    void listView1Click();
    void button_okClick();
    void button_returnClick();

private:
    void clearDetails();
    void load();
    void save();
    void showHoldings();
    void saved();
    void choose(QTreeWidgetItem *row);

    std::unique_ptr<Ui::TFrameYingKui> m_ui;
    QList<NS_service::ChiGu_forYingKuiInfo> m_holdings;
    Infomation m_choice;
    SELL m_sell;
};
