/*
 * Closes short positions of the member's VIP account by buying the shares back at the current ask
 * 1. The list comes from MaiKong_getList, and choosing a row records that position's quantity and
 * key and fetches its quote. The OK click only checks membership and the VIP account before
 * starting the order step. That step fetches a fresh quote, re-runs the price and quantity rules
 * and sends DOmaikong_pingcang with the chosen position's key.
 */
#include "TFramePingCang.h"
#include "ui_TFramePingCang.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

TFramePingCang::TFramePingCang(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameSellBase(panel, host, statusControl, context), m_ui(std::make_unique<Ui::TFramePingCang>())
{
    m_ui->setupUi(this);
    PaneRules rules;
    // Column 2 holds the short quantity, which the base's row selection reads as both the maximum
    // and the proposed quantity.
    rules.columns = {
        {u"股票代码"_s, 70, ReportList::Text},    {u"股票名称"_s, 70, ReportList::Text},
        {u"卖空数量"_s, 70, ReportList::Number},  {u"卖空价格"_s, 70, ReportList::Number},
        {u"冻结资金"_s, 100, ReportList::Number},
    };
    // The rows must keep m_positions' order, because rowChosen finds the position by row index and
    // sorting would break that match.
    rules.sortable = false;
    rules.querying = u"获取卖空数据..."_s;
    rules.listed = u"获取卖空数据...完成。"_s;
    rules.listFailed = u"获取卖空数据...失败。"_s;
    rules.refreshing = u"交易完成，刷新卖空列表"_s;
    rules.checks = QuoteLookup::MarketChecks::HeldSuspended;
    rules.overMaximum = u"数量不能大于卖空数量"_s;
    rules.zeroPrice = u"价格必须大于0"_s;
    rules.verb = u"平仓"_s;
    rules.vipAccount = &m_vip;
    setUpSellPane(rules);
    // setUpSellPane has already started Timer1 at 1000 ms, so changing the running timer's
    // interval makes the start fire after 100 ms instead.
    Timer1->setInterval(100);

    connect(m_ui->textBox_num1, &QLineEdit::editingFinished, this, &TFramePingCang::textBox_num1Exit);
    connect(m_ui->textBox_num1, &QLineEdit::textEdited, this, &TFrameBase::ShowReady);
    // When holdOff answers false, the VIP account is missing and the pane says so; the constructor
    // carries on regardless.
    if (!m_vip.holdOff(Timer1, {m_ui->listView1, m_ui->textBox_num1, m_ui->button_ok})) {
        ShowStatus(VipAccount::missingText());
    }
}

TFramePingCang::~TFramePingCang()
{
    // The box may lose its focus while Qt tears the widgets down; that must not call back.
    disconnect(m_ui->textBox_num1, nullptr, this, nullptr);
}

QList<QStringList> TFramePingCang::listQuery(NS_service::ServiceSoap &service)
{
    m_positions.clear();
    m_positions = service.MaiKong_getList(QString::number(context().operatorInfo.currentAccount.accountID));
    QList<QStringList> rows;
    for (const NS_service::CheDanInfo &position : std::as_const(m_positions)) {
        rows.append({
            position.label.value_or(QString()),
            position.name.value_or(QString()),
            QString::number(position.guPiaoCount),
            position.preSellPrice.text(),
            position.dongJieZiJin.text(),
        });
    }
    return rows;
}

void TFramePingCang::rowChosen(int index)
{
    // QList::value gives a default-constructed position for an index outside the list rather than
    // failing.
    const NS_service::CheDanInfo position = m_positions.value(index);
    // The whole position is the proposal; the base has already put the same count in the quantity
    // box.
    m_sell.quantity = position.guPiaoCount;
    m_sourceId = position.SourceID;
}

void TFramePingCang::quoteReady()
{
    m_ui->button_ok->setEnabled(true);
    m_ui->textBox_num1->setEnabled(true);
    showAsk();
}

void TFramePingCang::showAsk()
{
    const QString ask = m_sell.quote ? firstLevelText(m_sell.quote->m_fSellPrice) : QString();
    const double price = parseNumber(ask).value_or(0);
    // A missing, unreadable or non-positive ask shows "0" in both price boxes and leaves 0 as the
    // work record's price.
    const QString shown = price > 0 ? ask : u"0"_s;
    m_sell.price = price > 0 ? price : 0;
    m_ui->textBox_price->setText(shown);
    m_ui->textBox_price1->setText(shown);
}

void TFramePingCang::textBox_num1Exit()
{
    if (sellQuantityRules()) {
        m_ui->button_ok->setFocus(Qt::OtherFocusReason);
    }
}

void TFramePingCang::button_okClick()
{
    // A failed membership question or a missing VIP account ends the click without a message. No
    // rules run here, since orderStep re-checks them against the fresh quote.
    if (!VipAccount::memberOrAsk(this, context(), u"平仓操作"_s, u"仅限VIP用户使用，是否了解更多？"_s)) {
        return;
    }
    if (!m_vip.found()) {
        return;
    }
    // The quote step inside orderStep looks up whatever code the label box holds at this moment.
    m_sell.code = m_ui->textBox_label->text();
    ShowStatus(u"执行平仓操作..."_s);
    message.code = OrderStep;
    m_ui->button_ok->setEnabled(false);
    worker->DoBackWork();
}

void TFramePingCang::orderStep()
{
    quoteStep(*service());
    if (!message.ok) {
        return;
    }
    // The close follows the latest quote: the ask of this moment, not the one shown when the position was
    // chosen. A rule that refuses has shown its text and made it the step's.
    showAsk();
    if (!priceRules() || !sellQuantityRules()) {
        return;
    }
    // The lambda captures these locals by reference, which holds because sendOrder calls it before
    // orderStep returns.
    const qint32 sourceId = m_sourceId;
    const qint32 account = qint32(context().operatorInfo.currentAccount.accountID);
    const qint32 quantity = m_sell.quantity;
    sendOrder(wireNumber(m_sell.price), u"交易成功。"_s,
              [&](NS_service::ServiceSoap &service, const OrderTicket &order) {
                  // The VIP flag is sent as 1 only for the exact text "1"; any other value, an
                  // empty one included, becomes 0.
                  return service.DOmaikong_pingcang(order.label, order.name, order.price, quantity, account, order.user,
                                                    order.vip == u"1"_s ? 1 : 0, sourceId, u"用户平仓"_s);
              });
}
