/*
 * Runs the common flow of the selling panes. The one-shot start checks trading time, builds the
 * report list once and queries the list. Choosing a row fetches a quote, and the OK click checks
 * the rules and starts the order step, whose success refreshes the list. The server work runs
 * inside DoBackWork, which switches on message.code and then hands over to OnBackWorkDone, which
 * switches on the same code to update the widgets. The record m_sell carries code, quote,
 * quantity, maximum and price between steps, while subclasses supply listQuery, rowChosen,
 * orderStep and the quoteReady and orderFailed hooks.
 */
#include "TFrameSellBase.h"

#include "AccountChangeRule.h"
#include "HalfWidth.h"
#include "MessageBox.h"
#include "ReportList.h"
#include "ServiceSettings.h"
#include "TFrameHangQingBase.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using NS_service::ServiceSoap;

TFrameSellBase::TFrameSellBase(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameBase(panel, host, statusControl, context)
{
    // Timer1Timer stops the timer on its first tick, so this repeating timer acts as a one-shot
    // start; it runs only once setUpSellPane starts it.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrameSellBase::Timer1Timer);
}

TFrameSellBase::~TFrameSellBase() = default;

QList<ReportColumn> TFrameSellBase::holdingsColumns()
{
    return {
        {u"股票代码"_s, 70, ReportList::Text},   {u"股票名称"_s, 70, ReportList::Text},
        {u"可卖数量"_s, 70, ReportList::Number}, {u"成本价"_s, 70, ReportList::Number},
        {u"保本价"_s, 70, ReportList::Number},
    };
}

void TFrameSellBase::setUpSellPane()
{
    setUpSellPane(PaneRules());
}

void TFrameSellBase::setUpSellPane(const PaneRules &rules)
{
    // This must run after the pane's setupUi, since it looks up the pane's order widgets.
    m_widgets = OrderWidgets::of(this);
    m_rules = rules;
    move(0, y());
    // A members-only pane gets its VIP account in the box; any other pane lists the operator's
    // accounts.
    if (m_rules.vipAccount) {
        m_rules.vipAccount->choose(m_widgets.accountBox, context().operatorInfo);
    } else {
        fillAccountBox(m_widgets.accountBox);
    }
    // OK stays disabled until a row's quote has arrived and quoteReady enables it.
    m_widgets.okButton->setEnabled(false);

    connect(m_widgets.accountBox, &QComboBox::activated, this, &TFrameSellBase::ComboBox_accountNameCloseUp);
    m_widgets.list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_widgets.list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(m_widgets.list, &QTreeWidget::itemSelectionChanged, this, &TFrameSellBase::listView1SelectItem);
    connect(m_widgets.okButton, &QPushButton::clicked, this, &TFrameSellBase::button_okClick);
    // Enter in the quantity box acts as the OK click.
    setEnterConfirms(m_widgets.quantityBox, m_widgets.okButton);

    Timer1->start();
}

void TFrameSellBase::Timer1Timer()
{
    Timer1->stop();
    // Outside trading time the gate closes the pane and nothing else runs.
    if (!CheckTradingTimeOrClose()) {
        return;
    }
    m_widgets.okButton->setEnabled(false);
    // The check keeps a later run from building a second ReportList over the same tree.
    if (!m_report) {
        m_report = new ReportList(m_widgets.list, m_rules.columns);
        if (m_rules.sortable) {
            m_report->setSortable(true);
            // Re-sorting takes the rows out and puts them back; the pane must not take that for the user
            // choosing another row, so the header click goes through listView1ColumnClick.
            QHeaderView *header = m_widgets.list->header();
            disconnect(header, &QHeaderView::sectionClicked, m_report, &ReportList::clickColumn);
            connect(header, &QHeaderView::sectionClicked, this, &TFrameSellBase::listView1ColumnClick);
        }
    }
    ShowReady();
    // Passing true also empties the order price box, so no figure from the previous stock remains.
    emptyFields(true);
    startListQuery();
}

void TFrameSellBase::ComboBox_accountNameCloseUp(int index)
{
    // Choosing an account drops the chosen stock and reloads the list for that account.
    selectAccount(index);
    m_widgets.okButton->setEnabled(false);
    ShowReady();
    emptyFields(true);
    startListQuery();
}

void TFrameSellBase::startListQuery()
{
    ShowStatus(m_rules.querying);
    message.code = HoldingsQuery;
    worker->DoBackWork();
}

void TFrameSellBase::listView1ColumnClick(int column)
{
    if (!m_report) {
        return;
    }
    // Blocking the tree's signals during the sort keeps itemSelectionChanged from reaching
    // listView1SelectItem and starting a quote step.
    const QSignalBlocker blocker(m_widgets.list);
    m_report->clickColumn(column);
}

void TFrameSellBase::listView1SelectItem()
{
    const QList<QTreeWidgetItem *> selected = m_widgets.list->selectedItems();
    // An empty selection empties the fields and the quote panel and leaves OK disabled.
    if (selected.isEmpty()) {
        emptyFields(true);
        m_widgets.okButton->setEnabled(false);
        m_widgets.quotePanel->clear();
        return;
    }
    const QTreeWidgetItem *row = selected.first();
    m_widgets.codeBox->setText(row->text(0));
    m_widgets.nameBox->setText(row->text(1));
    m_widgets.maximumBox->setText(row->text(2));
    m_widgets.quantityBox->setText(row->text(2)); // the proposal is to sell everything
    // The quantity box and OK stay disabled until quoteReady enables them after a successful quote
    // step.
    m_widgets.quantityBox->setEnabled(false);
    m_widgets.okButton->setEnabled(false);

    message.code = QuoteStep;
    m_sell.code = m_widgets.codeBox->text();
    // leadingNumber reads the leading digits of column 2: "1500" gives 1500, and an empty cell
    // gives 0.
    m_sell.maximum = leadingNumber(row->text(2));
    // rowChosen runs before the quote step starts, so a subclass can record what it needs about
    // the row by its index.
    rowChosen(m_widgets.list->indexOfTopLevelItem(selected.first()));
    ShowStatus(u"获取个股行情..."_s);
    worker->DoBackWork();
}

void TFrameSellBase::DoBackWork()
{
    // A members-only pane restores its VIP account on the operator info before each unit of work,
    // whatever another window made current.
    if (m_rules.vipAccount) {
        m_rules.vipAccount->restore(context().operatorInfo);
    }
    switch (message.code) {
    case HoldingsQuery:
        listStep();
        break;
    case QuoteStep:
        quoteStep(*service());
        break;
    case OrderStep:
        orderStep();
        break;
    default:
        // An unknown code reports failure with no text.
        message.ok = false;
        message.text.clear();
        break;
    }
    worker->OnBackWorkDone();
}

void TFrameSellBase::OnBackWorkDone()
{
    switch (message.code) {
    case HoldingsQuery:
        listDone();
        break;
    case QuoteStep:
        // The panel shows whatever m_sell.quote holds even when the step failed; only success
        // enables the order inputs.
        m_widgets.quotePanel->ShowQuote(m_sell.quote);
        if (message.ok) {
            quoteReady();
        }
        ShowStatus(message.text);
        break;
    case OrderStep:
        orderDone();
        break;
    default:
        ShowStatus(message.text);
        break;
    }
}

// The column order matters, because listView1SelectItem reads code, name and sellable quantity
// from columns 0, 1 and 2.
QList<QStringList> TFrameSellBase::listQuery(ServiceSoap &service)
{
    m_holdings.clear();
    m_holdings =
        service.ChiGu_getChiGuInfoLst_forSell(QString::number(context().operatorInfo.currentAccount.accountID));
    QList<QStringList> rows;
    for (const NS_service::ChiGu_forSellInfo &holding : std::as_const(m_holdings)) {
        rows.append({
            holding.label.value_or(QString()),
            holding.name.value_or(QString()),
            QString::number(holding.num_CanSell),
            holding.chengbenJG.text(),
            holding.baobenJG.text(),
        });
    }
    return rows;
}

void TFrameSellBase::listStep()
{
    // m_rows is emptied first, so a query that does not return leaves listDone with no rows
    // instead of the previous ones.
    m_rows.clear();
    guarded(
        [this] {
            m_rows = listQuery(*service());
            message.ok = true;
            message.text = m_rules.listed;
        },
        m_rules.listFailed);
}

void TFrameSellBase::listDone()
{
    m_widgets.list->clear();
    QList<QTreeWidgetItem *> rows;
    for (const QStringList &texts : std::as_const(m_rows)) {
        rows.append(new QTreeWidgetItem(texts));
    }
    m_widgets.list->addTopLevelItems(rows);
    ShowStatus(message.text);
}

void TFrameSellBase::quoteStep(ServiceSoap &service)
{
    const QuoteLookup::Outcome outcome = QuoteLookup::lookUp(service, m_sell.code, m_sell.quote, m_rules.checks);
    message.ok = outcome.ok;
    message.text = outcome.text;
}

void TFrameSellBase::sendOrder(const QString &price, const QString &doneText,
                               const std::function<bool(ServiceSoap &, const OrderTicket &)> &call)
{
    // Dereferencing m_sell.quote needs a quote; both orderStep callers shown here reach this only
    // after quoteStep reported success.
    const OrderTicket ticket = OrderTicket::of(*m_sell.quote, context().operatorInfo, price, m_sell.quantity);
    guarded(
        [&] {
            // The service answers false when it did not take the order (not enough shares any more, a closed
            // market): that is a failure, never the success text.
            message.ok = call(*service(), ticket);
            message.text = message.ok ? ticket.summary(m_rules.verb) + doneText : u"操作失败"_s;
        },
        u"操作失败"_s);
}

void TFrameSellBase::button_okClick()
{
    // The price rules apply only to a pane with an order price box; the quantity rules apply to
    // every pane.
    if ((m_widgets.orderPriceBox && !priceRules()) || !sellQuantityRules()) {
        return;
    }
    // The gate may close the pane, and the account check may reload the list for another account
    // and send nothing.
    if (!CheckTradingTimeOrClose() || !ensureOwnAccount()) {
        return;
    }
    message.code = OrderStep;
    m_widgets.okButton->setEnabled(false);
    worker->DoBackWork();
}

bool TFrameSellBase::refuseRule(const QString &text)
{
    ShowStatus(text);
    message.ok = false;
    message.text = text;
    return false;
}

bool TFrameSellBase::priceRules()
{
    QLineEdit *box = m_widgets.orderPriceBox;
    if (box->text().trimmed().isEmpty()) {
        return refuseRule(u"请输入交易价格"_s);
    }
    // The half-width text is written back, so the box shows exactly what gets parsed: a full-width
    // "１２.５" becomes "12.5".
    const QString halfWidth = Option::ToHalfWidth(box->text());
    if (halfWidth != box->text()) {
        box->setText(halfWidth);
    }
    const std::optional<double> price = parseNumber(box->text());
    if (!price) {
        return refuseRule(u"价格错误"_s);
    }
    // The price is recorded before the sign and band checks, so a refused price is still stored.
    m_sell.price = *price;
    if (*price <= 0) {
        return refuseRule(m_rules.zeroPrice);
    }
    // Without a quote, the band check runs against a default-constructed quote.
    if (!CheckPriceBand(m_sell.quote.value_or(NS_service::STRUCTExV3{}), *price)) {
        return refuseRule(u"价格不能超出涨跌幅度"_s);
    }
    return true;
}

void TFrameSellBase::orderDone()
{
    ShowStatus(message.text);
    if (!message.ok) {
        orderFailed();
        return;
    }
    // The success text is copied before the message box, and the refresh below starts a
    // HoldingsQuery step that refills message.
    const QString done = message.text;
    emptyFields(true);
    m_widgets.quantityBox->setEnabled(false);
    m_widgets.okButton->setEnabled(false);
    MessageBox::information(this, done);
    // After a successful order the list is reloaded, so it shows the account after the order.
    ShowStatus(m_rules.refreshing);
    message.code = HoldingsQuery;
    worker->DoBackWork();
    m_widgets.quotePanel->clear();
}

bool TFrameSellBase::sellQuantityRules()
{
    QLineEdit *quantityBox = m_widgets.quantityBox;
    if (quantityBox->text().trimmed().isEmpty()) {
        return refuseRule(u"请输入交易数量"_s);
    }
    const QString halfWidth = Option::ToHalfWidth(quantityBox->text());
    if (halfWidth != quantityBox->text()) {
        quantityBox->setText(halfWidth);
    }
    const std::optional<qint32> quantity = parseInteger(quantityBox->text());
    const std::optional<qint32> maximum = parseInteger(m_widgets.maximumBox->text());
    // An unreadable entry in either box, such as "1,500" or an empty maximum, is refused with
    // "输入错误".
    if (!quantity || !maximum) {
        return refuseRule(u"输入错误"_s);
    }
    if (*quantity <= 0) {
        return refuseRule(u"数量必须大于0"_s);
    }
    // There is no whole-lot rule for a sale. With a maximum of 1500, 1600 is refused with the
    // pane's over-maximum text and 350 passes.
    if (*maximum < *quantity) {
        return refuseRule(m_rules.overMaximum);
    }
    // Passing enables OK and records code, quantity and maximum for the order step.
    m_widgets.okButton->setEnabled(true);
    m_sell.code = m_widgets.codeBox->text();
    m_sell.quantity = *quantity;
    m_sell.maximum = *maximum;
    return true;
}

bool TFrameSellBase::ensureOwnAccount()
{
    if (accountMatches(m_widgets.accountBox)) {
        return true;
    }
    AccountChangeRule::follow(m_widgets.accountBox, context().operatorInfo);
    // The close-up handler empties the fields and reloads the list for the followed account, so
    // the user must choose a row again.
    ComboBox_accountNameCloseUp(m_widgets.accountBox->currentIndex());
    ShowStatus(AccountChangeRule::notSentText(context().operatorInfo));
    return false;
}

QString TFrameSellBase::bid1Text() const
{
    // This is empty when there is no quote or the quote has no bid levels.
    return m_sell.quote ? firstLevelText(m_sell.quote->m_fBuyPrice) : QString();
}

QString TFrameSellBase::firstLevelText(const std::optional<QList<NS_service::TXSDecimal>> &levels)
{
    return levels && !levels->isEmpty() ? levels->first().text() : QString();
}

void TFrameSellBase::emptyFields(bool withOrderPrice)
{
    m_widgets.codeBox->clear();
    m_widgets.nameBox->clear();
    m_widgets.priceBox->clear();
    m_widgets.maximumBox->clear();
    m_widgets.quantityBox->clear();
    if (withOrderPrice && m_widgets.orderPriceBox) {
        m_widgets.orderPriceBox->clear();
    }
}

std::optional<double> TFrameSellBase::parseNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<qint32> TFrameSellBase::parseInteger(const QString &text)
{
    bool ok = false;
    // toInt fails on anything that is not a plain base-10 integer and on values beyond 32 bits.
    const qint32 value = text.trimmed().toInt(&ok, 10);
    if (!ok) {
        return std::nullopt;
    }
    return value;
}

qint32 TFrameSellBase::leadingNumber(const QString &text)
{
    qint64 value = 0;
    for (const QChar c : text) {
        // Reading stops at the first non-digit, so "12abc" gives 12.
        if (c < u'0' || c > u'9') {
            break;
        }
        value = value * 10 + (c.unicode() - u'0');
        // The 64-bit sum saturates at the 32-bit maximum, so "9999999999" gives 2147483647.
        if (value > std::numeric_limits<qint32>::max()) {
            return std::numeric_limits<qint32>::max();
        }
    }
    return qint32(value);
}
