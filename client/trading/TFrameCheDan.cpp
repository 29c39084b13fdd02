/*
 * Lists an account's pending pre-orders and cancels the chosen one. Each action sets message.code
 * and calls worker->DoBackWork, which runs DoBackWork's matching step and then OnBackWorkDone on
 * the result. The codes chain as follows: ListWork after the timer or an account change, QuoteWork
 * after a click in the list, and CheckWork then CancelWork after confirming; a successful cancel
 * starts ListWork again. m_orders and m_work are shared between the steps, and each list row
 * stores its index into m_orders.
 */
#include "TFrameCheDan.h"
#include "ui_TFrameCheDan.h"

#include "MessageBox.h"
#include "QuoteLookup.h"
#include "ReportList.h"
#include "ServiceSettings.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using NS_service::CheDanInfo;

namespace {

// The category text that marks a buy pre-order. Its price box shows the pre-buy price; every other
// category shows the pre-sell price.
const QString BuyCategory = u"埋买"_s;
// This text is also compared in OnBackWorkDone to decide whether a failed cancel gets a message
// box.
const QString OperationFailed = u"操作失败"_s;
const QString CancelDone = u"撤单成功。"_s;

} // namespace

TFrameCheDan::TFrameCheDan(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameBase(panel, host, statusControl, context), m_ui(std::make_unique<Ui::TFrameCheDan>())
{
    m_ui->setupUi(this);
    // Keeps the current vertical position and moves the pane to the left edge.
    move(0, y());

    fillAccountBox(m_ui->ComboBox_accountName);
    m_ui->button_ok->setEnabled(false);

    // Two columns, category and code, each 70 wide. Sorting is off, so rows stay in the order the
    // service returned.
    auto *list =
        new ReportList(m_ui->listView1, {{u"埋单类别"_s, 70, ReportList::Text}, {u"股票代码"_s, 70, ReportList::Text}});
    list->setSortable(false);

    connect(m_ui->ComboBox_accountName, &QComboBox::activated, this, &TFrameCheDan::ComboBox_accountNameCloseUp);
    connect(m_ui->listView1, &QTreeWidget::itemClicked, this, &TFrameCheDan::listView1Click);
    connect(m_ui->button_ok, &QPushButton::clicked, this, &TFrameCheDan::button_okClick);

    // Timer1Timer stops the timer at its first tick, so the list loads once, one second after
    // construction.
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(u"Timer1"_s);
    m_timer1->setInterval(1000);
    connect(m_timer1, &QTimer::timeout, this, &TFrameCheDan::Timer1Timer);
    m_timer1->start();
}

TFrameCheDan::~TFrameCheDan() = default;

const CheDanInfo *TFrameCheDan::chosen() const
{
    // The bounds check returns null for -1, the value set when nothing is chosen, and for an index
    // beyond the current list.
    return m_work.chosen >= 0 && m_work.chosen < m_orders.size() ? &m_orders.at(m_work.chosen) : nullptr;
}

void TFrameCheDan::Timer1Timer()
{
    m_timer1->stop();
    refresh();
}

void TFrameCheDan::ComboBox_accountNameCloseUp()
{
    selectAccount(m_ui->ComboBox_accountName->currentIndex());
    refresh();
}

void TFrameCheDan::refresh()
{
    // The details and the button are cleared first because listOrders resets the choice they
    // describe.
    for (QLineEdit *box : {m_ui->textBox1, m_ui->textBox2, m_ui->textBox3, m_ui->textBox4, m_ui->textBox5}) {
        box->clear();
    }
    m_ui->button_ok->setEnabled(false);
    message.code = ListWork;
    ShowStatus(u"获取埋单数据..."_s);
    worker->DoBackWork();
}

void TFrameCheDan::listView1Click()
{
    const QTreeWidgetItem *item = m_ui->listView1->currentItem();
    // Ignores a click that leaves the current item unselected.
    if (!item || !item->isSelected()) {
        return;
    }
    // This is the index showOrders stored in the row. The bounds check guards against a row from
    // an older list.
    const qsizetype index = item->data(0, Qt::UserRole).toLongLong();
    if (index < 0 || index >= m_orders.size()) {
        return;
    }
    const CheDanInfo &order = m_orders.at(index);
    const QString category = order.leibie.value_or(QString());
    m_ui->textBox1->setText(category);
    m_ui->textBox2->setText(order.label.value_or(QString()));
    m_ui->textBox3->setText(order.name.value_or(QString()));
    // A buy pre-order shows its pre-buy price; any other category shows the pre-sell price.
    m_ui->textBox4->setText(category == BuyCategory ? order.preBuyPrice.text() : order.preSellPrice.text());
    m_ui->textBox5->setText(QString::number(order.guPiaoCount));
    m_ui->button_ok->setEnabled(true);

    // Fetches the clicked order's quote and records its index, so a later cancel acts on this
    // pre-order.
    message.code = QuoteWork;
    m_work.label = order.label.value_or(QString());
    m_work.chosen = index;
    ShowStatus(u"获取个股行情..."_s);
    worker->DoBackWork();
}

void TFrameCheDan::button_okClick()
{
    if (!chosen()) {
        return;
    }
    // Another window may have switched the current account: the pre-order belongs to the account shown
    // here, so the pane reloads for that account instead of cancelling under the wrong one.
    if (!accountMatches(m_ui->ComboBox_accountName)) {
        ComboBox_accountNameCloseUp();
        return;
    }
    // Checking comes first: the cancel itself starts only from OnBackWorkDone, once the service
    // reports the pre-order is still waiting.
    message.code = CheckWork;
    message.text = u"检查是否允许撤单。"_s;
    m_ui->button_ok->setEnabled(false);
    worker->DoBackWork();
}

void TFrameCheDan::DoBackWork()
{
    switch (message.code) {
    case ListWork:
        listOrders();
        break;
    case QuoteWork:
        lookUpQuote();
        break;
    case CheckWork:
        checkWaiting();
        break;
    case CancelWork:
        cancelOrder();
        break;
    // An unknown code fails without any service call; OnBackWorkDone then only shows the status.
    default:
        message.ok = false;
        break;
    }
    // Reported on every path, so the result handler always runs for the code that was set.
    worker->OnBackWorkDone();
}

void TFrameCheDan::listOrders()
{
    // Cleared before the call, so a failed load leaves an empty list and nothing chosen.
    m_orders.clear();
    m_work.chosen = -1;
    // A refused or unreadable answer is no evidence that nothing is waiting.
    guarded(
        [this] {
            // Loads for the context's current account, which ComboBox_accountNameCloseUp sets
            // through selectAccount.
            m_orders = service()->MaiDan_getlist(QString::number(context().operatorInfo.currentAccount.accountID));
            message.ok = true;
            message.text = u"获取账户埋单数据...完成。"_s;
        },
        u"获取账户埋单数据...失败。"_s);
}

void TFrameCheDan::lookUpQuote()
{
    guarded(
        [this] {
            // Uses the same limit-down check as the sell panes, and stores the quote in
            // m_work.quote for OnBackWorkDone to show.
            const QuoteLookup::Outcome outcome = QuoteLookup::lookUp(*service(), m_work.label, m_work.quote,
                                                                     QuoteLookup::MarketChecks::SuspendedOrLimitDown);
            message.ok = outcome.ok;
            message.text = outcome.text;
        },
        u"个股没有实时数据或代码错误"_s);
}

void TFrameCheDan::withChosen(const std::function<void(const CheDanInfo &)> &step)
{
    const CheDanInfo *order = chosen();
    if (!order) {
        message.ok = false;
        message.text = OperationFailed;
        return;
    }
    // Runs the step inside guarded, with OperationFailed as its failure text.
    guarded([&] { step(*order); }, OperationFailed);
}

void TFrameCheDan::checkWaiting()
{
    withChosen([this](const CheDanInfo &order) {
        // The pre-order is identified to the service by its SourceID; true means it is still
        // waiting and may be cancelled.
        message.ok = service()->MaiDan_IsWaitForDone(QString::number(order.SourceID));
        message.text = message.ok ? u"允许撤单"_s : u"埋单已经被处理，不能撤单..."_s;
    });
}

void TFrameCheDan::cancelOrder()
{
    withChosen([this](const CheDanInfo &order) {
        // Sends the order's frozen funds, share count, category and SourceID together with the
        // current account's id.
        const bool cancelled = service()->DOCheDan(
            order.label.value_or(QString()), order.name.value_or(QString()), order.dongJieZiJin.text(),
            QString::number(order.guPiaoCount), QString::number(context().operatorInfo.currentAccount.accountID),
            QString::number(order.SourceID), order.leibie.value_or(QString()), u"用户撤单"_s);
        // The service refusing the cancel is a failure, not a success with the wrong text.
        message.ok = cancelled;
        message.text = cancelled ? CancelDone : OperationFailed;
    });
}

void TFrameCheDan::showOrders()
{
    QTreeWidget *list = m_ui->listView1;
    list->clear();
    for (qsizetype i = 0; i < m_orders.size(); ++i) {
        const CheDanInfo &order = m_orders.at(i);
        auto *item = new QTreeWidgetItem(list);
        item->setText(0, order.leibie.value_or(QString()));
        item->setText(1, order.label.value_or(QString()));
        // Stores the position in m_orders, so a click finds its order through listView1Click.
        item->setData(0, Qt::UserRole, qlonglong(i));
    }
}

void TFrameCheDan::OnBackWorkDone()
{
    switch (message.code) {
    case ListWork:
        showOrders();
        ShowStatus(message.text);
        if (message.ok) {
            ShowReady();
        }
        break;
    case QuoteWork:
        if (message.ok) {
            m_ui->FrameHangQingBase1->ShowQuote(m_work.quote);
        } else {
            m_ui->FrameHangQingBase1->clear();
        }
        ShowStatus(message.text);
        break;
    case CheckWork:
        ShowStatus(message.text);
        // Re-enabled whatever the check returns, because button_okClick disabled it.
        m_ui->button_ok->setEnabled(true);
        if (message.ok) {
            // Chains straight into the cancel using the same chosen order.
            message.code = CancelWork;
            ShowStatus(u"开始撤单..."_s);
            worker->DoBackWork();
        } else {
            MessageBox::information(this, message.text);
        }
        break;
    case CancelWork:
        ShowStatus(message.text);
        if (message.ok) {
            MessageBox::information(this, message.text);
            // Reloads the list, which also clears the choice and the detail boxes.
            refresh();
        } else {
            // A refused cancel is told like any refusal; the pre-order stays chosen and the button
            // enabled, so the user can try again.
            if (message.text == OperationFailed) {
                MessageBox::information(this, message.text);
            }
            m_ui->button_ok->setEnabled(true);
        }
        break;
    default:
        ShowStatus(message.text);
        break;
    }
}
