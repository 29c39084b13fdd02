/*
 * Shows every holding of the current account in a 15-column report list. A load, from the account
 * box or Label50, goes refresh, then the worker's DoBackWork, queryHoldings, queryValued, which
 * fetches the holdings and then one current price per holding, and valueHolding, which recomputes
 * profit and ratio with the account's fees. OnBackWorkDone then fills the list from m_holdings
 * through cells, and shows the status text.
 */
#include "TFrameChiGu.h"
#include "ui_TFrameChiGu.h"

#include "ReportList.h"
#include "ServiceSettings.h"
#include "UrlOpener.h"

#include <QLabel>

using namespace Qt::StringLiterals;
using NS_service::ChiGu_forAcoutInformationInfo4BCB;

namespace {

// Shown in place of the profit and its ratio when they cannot be computed.
const QString NoFigure = u"-- "_s;
// Where the page of what the experts hold lives on the service's web site.
const QString ExpertsHoldingsPath = u"/gaoshou/chigu.html"_s;

QString figure(double value)
{
    // Three decimals, padded to at least 7 characters: 12.5 gives " 12.500".
    return QString::asprintf("%7.3f", value);
}

QString textOf(const std::optional<QString> &text)
{
    // A field the service left out shows as an empty cell.
    return text.value_or(QString());
}

} // namespace

TFrameChiGu::TFrameChiGu(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameAccountPane(panel, host, statusControl, context), m_ui(std::make_unique<Ui::TFrameChiGu>())
{
    m_ui->setupUi(this);
    // Set before setUpAccountPane, which reads it.
    stretchToWidth = true;
    setUpAccountPane(m_ui->ComboBox_accountName, m_ui->ListView_ChiGu, columns());
    // Column 8 is the profit "盈亏".
    reportList()->setColourColumn(8);
    // The stock code is in column 0, as cells puts it.
    reportList()->setCodeLink(ReportList::LinkLayout::CodeFirst, context.config.quotesPageBase);
    makeClickable(m_ui->Label50, [this] { Label50Click(); });
    makeClickable(m_ui->Label2, [this] { Label2Click(); });
    // The reload label keeps to the top-right corner as the pane is resized.
    anchorTopRight(m_ui->Label50);
}

TFrameChiGu::~TFrameChiGu() = default;

QList<ReportColumn> TFrameChiGu::columns()
{
    // Every column 70 wide; the code and the name sort as text, the figures as numbers.
    QList<ReportColumn> columns;
    for (const QString &caption : {u"股票代码"_s, u"股票名称"_s}) {
        columns.append({caption, 70, ReportList::Text});
    }
    for (const QString &caption :
         {u"剩余数量"_s, u"可卖数量"_s, u"成交价"_s, u"成本价"_s, u"保本价"_s, u"现价"_s, u"盈亏"_s, u"盈亏比例"_s,
          u"止盈价格"_s, u"止损价格"_s, u"送股数"_s, u"分红金额"_s, u"配股数"_s}) {
        columns.append({caption, 70, ReportList::Number});
    }
    return columns;
}

QStringList TFrameChiGu::cells(const ChiGu_forAcoutInformationInfo4BCB &row)
{
    // The record keeps the profit figures last; the list shows them after the current price.
    return {
        textOf(row.label),        textOf(row.name),        textOf(row.shengyushuliang), textOf(row.kemaishuliang),
        textOf(row.chengjiaojia), textOf(row.chengbenjia), textOf(row.baobenjia),       textOf(row.xianjia),
        textOf(row.yinkui),       textOf(row.yinkuibili),  textOf(row.zhiyingjia),      textOf(row.zhisunjia),
        textOf(row.songgushu),    textOf(row.fenhongjine), textOf(row.peigushu),
    };
}

void TFrameChiGu::ComboBox_accountNameCloseUp()
{
    refresh();
}

void TFrameChiGu::Label50Click()
{
    refresh();
}

void TFrameChiGu::Label2Click()
{
    UrlOpener::open(context().config.webSite + ExpertsHoldingsPath);
}

void TFrameChiGu::refresh()
{
    reselectAccount();
    ShowStatus(u"获取持股信息..."_s);
    message.code = QueryWork;
    worker->DoBackWork();
}

void TFrameChiGu::DoBackWork()
{
    if (message.code == QueryWork) {
        queryHoldings();
    } else {
        // Any other code is marked failed with the status text left as it is; OnBackWorkDone then
        // only shows that text.
        message.ok = false;
    }
    worker->OnBackWorkDone();
}

void TFrameChiGu::valueHolding(ChiGu_forAcoutInformationInfo4BCB &row, const std::optional<QString> &priceAnswer,
                               const NS_service::JiaoYiShiJianInfo &fees)
{
    bool ok = false;
    // A quantity that does not parse becomes 0 and the cost is not read, so it stays 0 and the row
    // gets no figures.
    qint64 quantity = textOf(row.shengyushuliang).trimmed().toLongLong(&ok);
    double cost = 0;
    if (ok) {
        cost = textOf(row.chengbenjia).trimmed().toDouble(&ok);
        if (!ok) {
            cost = 0;
        }
    } else {
        quantity = 0;
    }

    double price = 0;
    if (priceAnswer) {
        price = priceAnswer->trimmed().toDouble(&ok);
        if (!ok) {
            price = 0;
        }
    }
    if (price > 0) {
        // The service's price replaces the row's own only when it parses above 0; it is stored as
        // the text received.
        row.xianjia = *priceAnswer;
    } else {
        price = textOf(row.xianjia).trimmed().toDouble(&ok);
        if (!ok) {
            price = 0;
        }
    }

    // Example, long: quantity 100, cost 10, price 11, sell fee 0.001 and tax 0.001: net = 0.998 ×
    // 11 − 10 = 0.978, profit " 97.800", ratio "  9.780".
    if (cost != 0 && price > 0) {
        double net = 0;
        double shares = 0;
        if (quantity >= 1) {
            // Long: what a sale brings after the selling fees, against the cost.
            net = (1 - (fees.sell_shouxufei.toDouble() + fees.sell_shui.toDouble())) * price - cost;
            shares = double(quantity);
        } else {
            // Short (or empty): buying the shares back costs the price plus the buying fees.
            net = cost - (1 + fees.buy_shouxufei.toDouble() + fees.buy_shui.toDouble()) * price;
            shares = -double(quantity);
        }
        row.yinkui = figure(net * shares);
        row.yinkuibili = figure(net / cost * 100);
    } else {
        row.yinkui = NoFigure;
        row.yinkuibili = NoFigure;
    }
}

QList<ChiGu_forAcoutInformationInfo4BCB>
TFrameChiGu::queryValued(const std::function<std::unique_ptr<NS_service::ServiceSoap>()> &service,
                         const QString &accountId, const NS_service::JiaoYiShiJianInfo &fees)
{
    // The query is not inside the try below, so its failures reach the caller.
    QList<ChiGu_forAcoutInformationInfo4BCB> holdings = service()->ChiGU_query_DataSet4BCB(accountId);
    for (ChiGu_forAcoutInformationInfo4BCB &row : holdings) {
        std::optional<QString> price;
        try {
            // Only transport errors and service faults are caught; the holding then keeps the
            // service's own price.
            price = service()->getHangQing_CurJG(textOf(row.label));
        } catch (const NS_service::TransportError &) {
        } catch (const NS_service::ServiceFault &) {
        }
        valueHolding(row, price, fees);
    }
    return holdings;
}

void TFrameChiGu::queryHoldings()
{
    // Emptied first so that a failed query leaves no earlier account's holdings.
    m_holdings.clear();
    const Option::OperatorInfo &info = context().operatorInfo;
    try {
        m_holdings =
            queryValued([this] { return service(); }, QString::number(info.currentAccount.accountID), info.feeInfo);
        message.ok = true;
        message.text = u"获取账户持股数据...完成。"_s;
    } catch (const NS_service::TransportError &) {
        m_holdings.clear();
        message.ok = false;
        message.text = NS_service::networkFailureText();
    } catch (const NS_service::ServiceFault &) {
        m_holdings.clear();
        message.ok = false;
        message.text = u"获取账户持股数据...失败（或无数据）。"_s;
    }
}

void TFrameChiGu::showHoldings()
{
    QList<QStringList> rows;
    // On failure the list is emptied rather than left with an earlier account's rows.
    if (message.ok) {
        for (const ChiGu_forAcoutInformationInfo4BCB &row : std::as_const(m_holdings)) {
            rows.append(cells(row));
        }
    }
    showRows(rows);
}

void TFrameChiGu::OnBackWorkDone()
{
    if (message.code == QueryWork) {
        showHoldings();
    }
    ShowStatus(message.text);
}
