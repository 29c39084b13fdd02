/*
 * Shows one login's accounts and, for the selected one, loads three views through the base
 * window's background work: the holdings, then the account's figures, then its transaction log.
 * Each step is started from OnBackWorkDone of the step before. runStep is the single entry to a
 * step. DoBackWork dispatches on message.code to a query that fills a member list, and
 * OnBackWorkDone puts that list into its tree view. m_info0 is taken from the selection before a
 * chain or a refresh starts, so every step asks about the same account. A one-second timer counts
 * the seconds since the holdings view was last cleared, and that count gates the holdings-only
 * refresh.
 */
#include "TfrmAccountInformation.h"
#include "ui_TfrmAccountInformation.h"

#include "AccountDetailRows.h"
#include "MessageBox.h"
#include "ReportList.h"
#include "ServiceGuard.h"
#include "TFrameChiGu.h"
#include "TFrameJiaoYiLiuShui.h"
#include "UrlOpener.h"

#include <QCheckBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

TfrmAccountInformation::TfrmAccountInformation(QWidget *parent, Option::AppContext &context, bool showRechargeLink,
                                               const QString &loginName, const QList<NS_service::AccountInfo> &accounts)
    : TfrmBase(parent, context), m_ui(std::make_unique<Ui::TfrmAccountInformation>()), m_accounts(accounts),
      m_loginName(loginName)
{
    m_ui->setupUi(body());
    setWindowTitle(u"账户信息"_s);
    // Every creator shows it as a normal window with a close box; it always opens maximised.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(901, 679);
    setWindowState(windowState() | Qt::WindowMaximized);
    m_ui->Splitter1->setSizes({281, 620});
    m_ui->Splitter2->setSizes({169, 480});
    m_ui->Splitter3->setSizes({169, 480});

    // Ticks from firstShown on. Each tick only adds one to m_secondsSinceCleared, so the count is
    // in whole seconds.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TfrmAccountInformation::Timer1Timer);

    m_ui->StaticText4->setVisible(showRechargeLink && context.operatorInfo.dasai != 1);
    m_ui->StaticText4->installEventFilter(this);
    m_ui->label_username->setText(u"登录名："_s + m_loginName);

    m_accountList = new ReportList(m_ui->listView_Account,
                                   {{u"账户名称"_s, 100, ReportList::Text}, {u"账户类别"_s, 100, ReportList::Text}});
    m_detailList = new ReportList(m_ui->listView_AccountInfo,
                                  {{u"项目"_s, 100, ReportList::Text}, {u"内容"_s, 100, ReportList::Text}});
    m_holdingsList = new ReportList(m_ui->ListView_ChiGu, TFrameChiGu::columns());
    m_holdingsList->setSortable(true);
    m_holdingsList->setColourColumn(8);
    m_holdingsList->setCodeLink(ReportList::LinkLayout::CodeFirst, context.config.quotesPageBase);
    m_logList = new ReportList(m_ui->ListView_JiaoYiLiuShui, TFrameJiaoYiLiuShui::columns());
    m_logList->setSortable(true);
    m_logList->setColourColumn(13);
    m_logList->setCodeLink(ReportList::LinkLayout::CodeThird, context.config.quotesPageBase);

    QList<QStringList> accountRows;
    for (const NS_service::AccountInfo &account : std::as_const(m_accounts)) {
        accountRows.append({account.accountName.value_or(QString()), account.accountType.value_or(QString())});
    }
    ReportList::replaceRows(m_ui->listView_Account, accountRows);
    if (QTreeWidgetItem *first = m_ui->listView_Account->topLevelItem(0)) {
        // Selected now, loaded once the window shows.
        const QSignalBlocker quiet(m_ui->listView_Account);
        m_ui->listView_Account->setCurrentItem(first);
    }

    // Connected only after the first row is current, so that selection starts no load; firstShown
    // loads it instead.
    connect(m_ui->listView_Account, &QTreeWidget::itemSelectionChanged, this,
            &TfrmAccountInformation::listView_AccountSelectItem);
    connect(m_ui->button_ChiGuRefresh, &QPushButton::clicked, this, &TfrmAccountInformation::button_ChiGuRefreshClick);
}

TfrmAccountInformation::~TfrmAccountInformation() = default;

void TfrmAccountInformation::firstShown()
{
    Timer1->start();
    listView_AccountSelectItem();
}

void TfrmAccountInformation::resizeEvent(QResizeEvent *event)
{
    TfrmBase::resizeEvent(event);
    // A return to the normal window state while shown is undone by maximising again; minimised and
    // full screen are left as they are.
    if (isVisible() && !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

bool TfrmAccountInformation::eventFilter(QObject *watched, QEvent *event)
{
    // A left-button release on the recharge label opens the payment page and is consumed; every
    // other event goes on to the base filter.
    if (watched == m_ui->StaticText4 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        StaticText4Click();
        return true;
    }
    return TfrmBase::eventFilter(watched, event);
}

void TfrmAccountInformation::Timer1Timer()
{
    ++m_secondsSinceCleared;
}

void TfrmAccountInformation::StaticText4Click()
{
    UrlOpener::open(context().config.paymentPage);
}

void TfrmAccountInformation::takeSelection()
{
    const QList<QTreeWidgetItem *> selected = m_ui->listView_Account->selectedItems();
    // The row index maps straight to m_accounts because the rows were appended in that order. No
    // selection, or a row outside the list, leaves accountId empty.
    const int row = selected.isEmpty() ? -1 : m_ui->listView_Account->indexOfTopLevelItem(selected.first());
    m_info0.accountId = row >= 0 && row < m_accounts.size() ? QString::number(m_accounts.at(row).accountID) : QString();
    // Read here, before the chain starts, so toggling the box while the chain runs does not change
    // the log request.
    m_info0.showAll = m_ui->checkBox_JiaoYiLiuShui_CheckALL->isChecked();
}

void TfrmAccountInformation::listView_AccountSelectItem()
{
    // An emptied selection starts nothing and leaves the views as they are.
    if (m_ui->listView_Account->selectedItems().isEmpty()) {
        return;
    }
    clearHoldings();
    m_ui->ListView_JiaoYiLiuShui->clear();
    m_ui->listView_AccountInfo->clear();
    takeSelection();
    runStep(HoldingsWork, u"获取账户数据..."_s);
}

void TfrmAccountInformation::button_ChiGuRefreshClick()
{
    // Example: holdings cleared 12 ticks ago gives 12 < 30, so the user is told to wait; at 30 or
    // more the refresh goes ahead.
    if (m_secondsSinceCleared < RefreshGuardSeconds) {
        MessageBox::information(this, u"对不起！30秒以内不可以重复刷新。"_s);
        return;
    }
    if (m_ui->listView_Account->selectedItems().isEmpty()) {
        ShowStatus(u"请选择账户。"_s);
        return;
    }
    // Stays disabled until OnBackWorkDone shows the RefreshWork result, so a second refresh cannot
    // be started meanwhile.
    m_ui->button_ChiGuRefresh->setEnabled(false);
    takeSelection();
    runStep(RefreshWork, u"获取账户持股数据..."_s);
}

void TfrmAccountInformation::runStep(qint32 code, const QString &text)
{
    // BeginWork takes the status text. The code must be set before DoBackWork because DoBackWork
    // dispatches on it.
    BeginWork(text);
    message.code = code;
    worker->DoBackWork();
}

void TfrmAccountInformation::DoBackWork()
{
    switch (message.code) {
    case HoldingsWork:
    case RefreshWork:
        queryHoldings();
        break;
    case DetailWork:
        queryDetail();
        break;
    case LogWork:
        queryLog();
        break;
    // An unknown code returns without OnBackWorkDone, so no view changes and no further step
    // starts.
    default:
        return;
    }
    worker->OnBackWorkDone();
}

void TfrmAccountInformation::queryHoldings()
{
    m_holdings.clear();
    const bool done = guardServiceCalls(
        message,
        [&] {
            m_holdings = TFrameChiGu::queryValued([this] { return service(); }, m_info0.accountId,
                                                  context().operatorInfo.feeInfo);
            message.ok = true;
            message.text = u"获取账户持股数据...完成。"_s;
        },
        u"获取账户持股数据...失败（或无数据）。"_s);
    // Whatever the call left, a failed step ends with no holdings.
    if (!done) {
        m_holdings.clear();
    }
}

void TfrmAccountInformation::queryDetail()
{
    // Emptied first, so if load throws, the previous account's figures are not kept. showDetail
    // runs only when message.ok is set and this holds a value.
    m_detail.reset();
    m_detail = AccountDetailRows::load(message, *service(), m_info0.accountId);
}

void TfrmAccountInformation::queryLog()
{
    m_records.clear();
    guardServiceCalls(
        message,
        [&] {
            // Passes false when the whole log was asked for, and true otherwise.
            m_records = service()->JiaoYiLiuShui_query_DataSet4BCB(m_info0.accountId, !m_info0.showAll);
            message.ok = true;
            message.text = u"获取账户交易流水记录...完成。"_s;
        },
        u"获取账户交易流水记录...失败（或无数据）。"_s);
}

void TfrmAccountInformation::clearHoldings()
{
    m_ui->ListView_ChiGu->clear();
    // Zero here restarts the 30-second refresh guard. The count therefore runs from the last time
    // the holdings view was emptied, which includes each time a result is displayed.
    m_secondsSinceCleared = 0;
}

void TfrmAccountInformation::showHoldings()
{
    QList<QStringList> rows;
    for (const NS_service::ChiGu_forAcoutInformationInfo4BCB &row : std::as_const(m_holdings)) {
        rows.append(TFrameChiGu::cells(row));
    }
    ReportList::replaceRows(m_ui->ListView_ChiGu, rows);
}

void TfrmAccountInformation::showDetail()
{
    QList<QStringList> rows;
    // Called only when m_detail holds a value, which OnBackWorkDone checks. Each caption and value
    // pair becomes one two-column row.
    for (const AccountDetailRows::Row &row : AccountDetailRows::rows(*m_detail)) {
        rows.append({row.caption, row.value});
    }
    ReportList::replaceRows(m_ui->listView_AccountInfo, rows);
}

void TfrmAccountInformation::showLog()
{
    QList<QStringList> rows;
    for (const NS_service::JiaoYiLiuShuiInfo4BCB &record : std::as_const(m_records)) {
        rows.append(TFrameJiaoYiLiuShui::cells(record));
    }
    ReportList::replaceRows(m_ui->ListView_JiaoYiLiuShui, rows);
}

void TfrmAccountInformation::OnBackWorkDone()
{
    switch (message.code) {
    case HoldingsWork:
        // Each step of the chain starts the next, whatever its outcome.
        clearHoldings();
        if (message.ok) {
            showHoldings();
        }
        runStep(DetailWork, u"获取账户信息..."_s);
        break;
    case DetailWork:
        // Each view is emptied before it is refilled, so a failed step leaves it blank rather than
        // showing the previous account.
        m_ui->listView_AccountInfo->clear();
        if (message.ok && m_detail) {
            showDetail();
        }
        runStep(LogWork, u"获取账户交易流水记录..."_s);
        break;
    case LogWork:
        m_ui->ListView_JiaoYiLiuShui->clear();
        if (message.ok) {
            showLog();
        }
        // Only the last step of the chain ends the work, with the log step's status text.
        EndWork(message.text);
        break;
    case RefreshWork:
        clearHoldings();
        if (message.ok) {
            showHoldings();
        }
        EndWork(message.text);
        m_ui->button_ChiGuRefresh->setEnabled(true);
        break;
    default:
        break;
    }
}
