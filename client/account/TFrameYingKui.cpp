/*
 * Edits the take-profit and stop-loss prices of one account's holdings. LoadWork fetches the
 * account's records, and only those with a sellInfo are listed, each row carrying its index into
 * m_holdings. Choosing a row starts a QuoteWork lookup and fills the boxes from that record; OK
 * checks the typed targets against the break-even price and saves them, Return saves both as 0.
 * m_choice carries the chosen record from the click through SaveWork, and OnBackWorkDone updates
 * the list, the quote frame or the local record by work code.
 */
#include "TFrameYingKui.h"
#include "ui_TFrameYingKui.h"

#include "HalfWidth.h"
#include "QuoteLookup.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cmath>

using namespace Qt::StringLiterals;
using NS_service::ChiGu_forYingKuiInfo;
using NS_service::TXSDecimal;

namespace {

QString loadDoneText()
{
    return u"获取账户持股数据...完成。"_s;
}

QString saveDoneText()
{
    return u"更新盈亏设置...完成。"_s;
}

// The box's number, typed half- or full-width: a full-width text is written back half-width first.
std::optional<double> numberIn(QLineEdit *box)
{
    const QString converted = Option::ToHalfWidth(box->text());
    // The box is rewritten only when the conversion changed its text.
    if (converted != box->text()) {
        box->setText(converted);
    }
    bool ok = false;
    // Text that is not a number, and an infinite or undefined value, give no number.
    const double value = TXSDecimal(converted).toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

TFrameYingKui::TFrameYingKui(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameAccountPane(panel, host, statusControl, context), m_ui(std::make_unique<Ui::TFrameYingKui>())
{
    m_ui->setupUi(this);
    // Both buttons stay disabled until a holding is chosen.
    m_ui->button_ok->setEnabled(false);
    m_ui->button_return->setEnabled(false);
    setUpAccountPane(m_ui->ComboBox_accountName, m_ui->listView1,
                     {{u"股票名称"_s, 80, ReportList::Text}, {u"可卖数量"_s, 80, ReportList::Number}});

    connect(m_ui->listView1, &QTreeWidget::itemClicked, this, &TFrameYingKui::listView1Click);
    // A click and an activation (Enter or double-click) both choose the row.
    connect(m_ui->listView1, &QTreeWidget::itemActivated, this, &TFrameYingKui::listView1Click);
    connect(m_ui->button_ok, &QPushButton::clicked, this, &TFrameYingKui::button_okClick);
    connect(m_ui->button_return, &QPushButton::clicked, this, &TFrameYingKui::button_returnClick);
    setEnterConfirms(m_ui->textBox2, m_ui->button_ok);
}

TFrameYingKui::~TFrameYingKui() = default;

QString TFrameYingKui::targetText(double price)
{
    // QString::number ignores the locale: a German desktop still sends "12.346", never "12,346".
    return QString::number(price, 'f', 3);
}

void TFrameYingKui::clearDetails()
{
    for (QLineEdit *box : {m_ui->Edit1, m_ui->Edit2, m_ui->Edit3, m_ui->Edit4, m_ui->textBox1, m_ui->textBox2}) {
        box->clear();
    }
    m_ui->button_ok->setEnabled(false);
    m_ui->button_return->setEnabled(false);
    // An empty quote clears the quote frame.
    m_ui->FrameHangQingBase1->ShowQuote(std::nullopt);
}

void TFrameYingKui::ComboBox_accountNameCloseUp()
{
    reselectAccount();
    clearDetails();
    // The earlier choice is forgotten before the holdings are reloaded.
    m_choice = {};
    message.code = LoadWork;
    ShowStatus(u"获取账户持股数据..."_s);
    worker->DoBackWork();
}

void TFrameYingKui::listView1Click()
{
    QTreeWidgetItem *row = m_ui->listView1->currentItem();
    // A current item that is not selected is ignored.
    if (row && row->isSelected()) {
        choose(row);
    }
}

void TFrameYingKui::choose(QTreeWidgetItem *row)
{
    // The index was stored by showHoldings; it is checked against the list and for a sellInfo
    // because the holdings may have been reloaded since.
    const qsizetype index = row->data(0, Qt::UserRole).toLongLong();
    if (index < 0 || index >= m_holdings.size() || !m_holdings.at(index).sellInfo) {
        return;
    }
    const ChiGu_forYingKuiInfo &record = m_holdings.at(index);
    const NS_service::ChiGu_forSellInfo &holding = *record.sellInfo;

    // The quote comes first; the details follow whatever it says (a suspended stock keeps its targets).
    message.code = QuoteWork;
    m_sell.code = holding.label.value_or(QString());
    ShowStatus(u"获取个股行情..."_s);
    worker->DoBackWork();

    // The record's index, its row in the list and its present targets; Return uses those targets
    // to tell whether any are set.
    m_choice = {index, m_ui->listView1->indexOfTopLevelItem(row), record.zhisunJG.toDouble(),
                record.zhiyingJG.toDouble()};
    m_ui->Edit1->setText(holding.label.value_or(QString()));
    m_ui->Edit2->setText(holding.name.value_or(QString()));
    m_ui->Edit3->setText(holding.chengbenJG.text());
    m_ui->Edit4->setText(holding.baobenJG.text());
    m_ui->textBox1->setText(record.zhisunJG.text());
    m_ui->textBox2->setText(record.zhiyingJG.text());
    m_ui->button_return->setEnabled(true);
    m_ui->button_ok->setEnabled(true);
    m_ui->textBox1->setFocus();
}

void TFrameYingKui::button_okClick()
{
    // Nothing to save until a holding has been chosen.
    if (m_choice.record < 0 || m_choice.record >= m_holdings.size()) {
        return;
    }
    // The record has a sellInfo: choose only keeps records that do.
    const double breakEven = m_holdings.at(m_choice.record).sellInfo->baobenJG.toDouble();
    const std::optional<double> stopLoss = numberIn(m_ui->textBox1);
    const std::optional<double> takeProfit = numberIn(m_ui->textBox2);
    if (!stopLoss || !takeProfit) {
        ShowStatus(u"数据输入错误。"_s);
        return;
    }
    // The boxes show the parsed values before the checks, so a rejected entry is shown in that
    // form too.
    m_ui->textBox1->setText(wireNumber(*stopLoss));
    m_ui->textBox2->setText(wireNumber(*takeProfit));
    // Strictly above: with break-even 10.000, a take-profit of 10 is rejected and 10.5 accepted.
    if (!(*takeProfit > breakEven)) {
        ShowStatus(u"止盈只能高于保本价"_s);
        return;
    }
    // Strictly below as well: a stop-loss equal to break-even is rejected.
    if (!(*stopLoss < breakEven)) {
        ShowStatus(u"止损必须低于保本价"_s);
        return;
    }
    m_choice.stopLoss = *stopLoss;
    m_choice.takeProfit = *takeProfit;
    ShowStatus(u"更新盈亏设置..."_s);
    message.code = SaveWork;
    worker->DoBackWork();
}

void TFrameYingKui::button_returnClick()
{
    // Targets of 0 and 0 are what Return saves, so there is nothing to clear when both already
    // are.
    if (m_choice.record < 0 || (m_choice.stopLoss == 0 && m_choice.takeProfit == 0)) {
        return;
    }
    m_choice.stopLoss = 0;
    m_choice.takeProfit = 0;
    ShowStatus(u"更新盈亏设置..."_s);
    message.code = SaveWork;
    worker->DoBackWork();
}

void TFrameYingKui::DoBackWork()
{
    switch (message.code) {
    case LoadWork:
        load();
        break;
    case SaveWork:
        save();
        break;
    case QuoteWork: {
        const QuoteLookup::Outcome outcome =
            QuoteLookup::lookUp(*service(), m_sell.code, m_sell.quote, QuoteLookup::MarketChecks::SuspendedOrLimitDown);
        message.ok = outcome.ok;
        message.text = outcome.text;
        break;
    }
    default:
        // An unknown code is a failure with an empty status text.
        message.ok = false;
        message.text.clear();
        break;
    }
    worker->OnBackWorkDone();
}

void TFrameYingKui::load()
{
    // Emptied first so that a failed load leaves no earlier account's holdings.
    m_holdings.clear();
    // A query that failed is no proof of an empty account: it is reported as a failure.
    guarded(
        [this] {
            m_holdings = service()->ChiGu_getChiGuInfoLst_forYingKui(
                QString::number(context().operatorInfo.currentAccount.accountID));
            message.ok = true;
            message.text = loadDoneText();
        },
        u"获取账户持股数据...失败（或无数据）。"_s);
}

void TFrameYingKui::save()
{
    const QString failed = u"更新盈亏设置...失败。"_s;
    if (m_choice.record < 0 || m_choice.record >= m_holdings.size()) {
        message.ok = false;
        message.text = failed;
        return;
    }
    // The holding is named to the service by its SourceID.
    const qint32 holding = m_holdings.at(m_choice.record).sellInfo->SourceID;
    guarded(
        [&] {
            // Take-profit goes first, then stop-loss, each as three-decimal text; the service's
            // answer decides success.
            message.ok = service()->ChiGu_setYingKuiJG(TXSDecimal(targetText(m_choice.takeProfit)),
                                                       TXSDecimal(targetText(m_choice.stopLoss)), holding);
            message.text = message.ok ? saveDoneText() : failed;
        },
        failed);
}

void TFrameYingKui::showHoldings()
{
    // A record without its holding has nothing to show or to set targets on.
    QList<QStringList> rows;
    // Parallel to rows: records[i] is the index in m_holdings of row i. Example: holdings A, B
    // without sellInfo, C give rows A and C with indices 0 and 2.
    QList<qsizetype> records;
    for (qsizetype i = 0; i < m_holdings.size(); ++i) {
        if (const auto &holding = m_holdings.at(i).sellInfo) {
            rows.append({holding->name.value_or(QString()), QString::number(holding->num_CanSell)});
            records.append(i);
        }
    }
    const QList<QTreeWidgetItem *> items = showRows(rows);
    for (qsizetype i = 0; i < items.size(); ++i) {
        items.at(i)->setData(0, Qt::UserRole, qlonglong(records.at(i)));
    }
}

void TFrameYingKui::saved()
{
    // The local record gets the same three-decimal text that was sent, so choosing the row again
    // shows the new targets; clearing disables the buttons until a new choice.
    ChiGu_forYingKuiInfo &record = m_holdings[m_choice.record];
    record.zhiyingJG = TXSDecimal(targetText(m_choice.takeProfit));
    record.zhisunJG = TXSDecimal(targetText(m_choice.stopLoss));
    clearDetails();
}

void TFrameYingKui::OnBackWorkDone()
{
    switch (message.code) {
    case LoadWork:
        showHoldings();
        break;
    case SaveWork:
        if (message.ok) {
            saved();
        }
        break;
    case QuoteWork:
        // A failed lookup clears the quote frame.
        m_ui->FrameHangQingBase1->ShowQuote(message.ok ? m_sell.quote : std::nullopt);
        break;
    default:
        break;
    }
    ShowStatus(message.text);
    // Only a successful load or save calls ShowReady, never a quote lookup.
    if (message.ok && (message.code == LoadWork || message.code == SaveWork)) {
        ShowReady();
    }
}
