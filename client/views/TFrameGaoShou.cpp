/*
 * Shows the user's followed experts and, for a chosen one, that expert's holdings and last 365
 * days of trades; it also searches users and unfollows experts. Each action sets message.code,
 * shows a status and calls DoBackWork through worker. DoBackWork dispatches to one service step
 * that fills message, and OnBackWorkDone then redraws lists and chains the next step: the expert
 * list leads to the terms query, and a granted view leads to holdings and then the log. The
 * one-shot Timer1 starts the chain. The member fields carry data between each step and the done
 * handler.
 */
#include "TFrameGaoShou.h"
#include "ui_TFrameGaoShou.h"

#include "MemberGate.h"
#include "MessageBox.h"
#include "PaneClock.h"
#include "ReportList.h"
#include "ServiceSettings.h"
#include "TFrameChiGu.h"
#include "TFrameJiaoYiLiuShui.h"
#include "UrlOpener.h"
#include "ViewingTerms.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString Caption = u"高手收藏"_s;
const QString VipQuestion = u"此功能为VIP用户专属，用于查看其他用户的持股信息与交易记录，是否了解更多？"_s;
const QString ViewFailed = u"获取高手数据...失败。"_s;
// What the view answer's result means.
constexpr qint32 Granted = 1;
constexpr qint32 Refused = 0;
constexpr qint32 NeedsRecharge = -99;
// The hidden columns holding a row's expert account id and follow record id.
constexpr int AccountIdColumn = 2;
constexpr int RecordIdColumn = 3;

// Absent optional texts read as empty strings, so cells and messages need no has_value checks.
QString textOf(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

} // namespace

TFrameGaoShou::TFrameGaoShou(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameBase(panel, host, statusControl, context), m_ui(std::make_unique<Ui::TFrameGaoShou>())
{
    m_ui->setupUi(this);
    stretchToPanel();
    m_ui->label_count->clear();
    m_ui->Edit1->clear();

    QTreeWidget *accounts = m_ui->listView_Account;
    // Both visible columns share the list's width at creation, e.g. a 300-pixel list gives each
    // 150. The two width-0 columns carry the ids hidden.
    const int half = accounts->width() / 2;
    new ReportList(accounts, {{u"账户名称"_s, half, ReportList::Text},
                              {u"账户类别"_s, half, ReportList::Text},
                              {u"gaoshoucountID"_s, 0, ReportList::Text},
                              {u"gaoshouRecordID"_s, 0, ReportList::Text}});
    // The expert's lists show the account panes' columns, unsorted and uncoloured; the code cells link.
    m_holdingsList = new ReportList(m_ui->ListView_ChiGu, TFrameChiGu::columns());
    m_holdingsList->setCodeLink(ReportList::LinkLayout::CodeFirst, context.config.quotesPageBase);
    m_logList = new ReportList(m_ui->ListView_JiaoYiLiuShui, TFrameJiaoYiLiuShui::columns());
    m_logList->setCodeLink(ReportList::LinkLayout::CodeThird, context.config.quotesPageBase);

    connect(accounts, &QTreeWidget::itemClicked, this, &TFrameGaoShou::listView_AccountClick);
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &TFrameGaoShou::BitBtn1Click);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    N_unfollow = PopupMenu1->addAction(u"取消收藏"_s);
    N_unfollow->setObjectName(u"N_unfollow"_s);
    connect(N_unfollow, &QAction::triggered, this, &TFrameGaoShou::N_unfollowClick);
    accounts->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request position is mapped from the viewport, where the tree's items are drawn.
    connect(accounts, &QWidget::customContextMenuRequested, this,
            [this, accounts](const QPoint &at) { PopupMenu1->popup(accounts->viewport()->mapToGlobal(at)); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrameGaoShou::Timer1Timer);
    Timer1->start();
}

TFrameGaoShou::~TFrameGaoShou() = default;

void TFrameGaoShou::Timer1Timer()
{
    // Stopped on the first timeout, so the 1000 ms timer starts the list query only once.
    Timer1->stop();
    run(ListWork, u"获取收藏高手数据..."_s);
}

// Every unit of work passes through here. The status is shown first, then the code is stored for
// DoBackWork to dispatch on.
void TFrameGaoShou::run(qint32 code, const QString &status)
{
    ShowStatus(status);
    message.code = code;
    worker->DoBackWork();
}

void TFrameGaoShou::listView_AccountClick()
{
    // The gate is checked before the row is read, so a non-member's click starts nothing.
    if (!MemberGate::allows(*this, Caption, VipQuestion)) {
        return;
    }
    const QTreeWidgetItem *row = m_ui->listView_Account->currentItem();
    if (!row || row->text(0).trimmed().isEmpty()) {
        return;
    }
    // The name and hidden record id are kept for viewExpert, which sends both.
    m_expertLoginName = row->text(0);
    m_expertRecordId = row->text(RecordIdColumn);
    run(ViewWork, u"获取高手数据..."_s);
}

void TFrameGaoShou::BitBtn1Click()
{
    if (!MemberGate::allows(*this, Caption, VipQuestion)) {
        return;
    }
    // Only an empty box is refused. Blanks alone are sent as the name.
    if (m_ui->Edit1->text().isEmpty()) {
        MessageBox::information(this, u"请输入要搜索的用户名"_s);
        return;
    }
    m_searchedName = m_ui->Edit1->text();
    run(SearchWork, u"查找用户..."_s);
}

void TFrameGaoShou::N_unfollowClick()
{
    const QTreeWidgetItem *row = m_ui->listView_Account->currentItem();
    // Unfollow has no member gate. The trimmed hidden account id is both what GaoShou_delete
    // receives and what OnBackWorkDone later matches.
    if (!row || row->text(AccountIdColumn).trimmed().isEmpty()) {
        return;
    }
    m_unfollowAccount = row->text(AccountIdColumn).trimmed();
    run(UnfollowWork, u"删除高手数据..."_s);
}

void TFrameGaoShou::DoBackWork()
{
    switch (message.code) {
    case ListWork:
        loadExperts();
        break;
    case ViewWork:
        viewExpert();
        break;
    case UnfollowWork:
        unfollow();
        break;
    case TermsWork:
        loadTerms();
        break;
    case HoldingsWork:
        loadHoldings();
        break;
    case LogWork:
        loadLog();
        break;
    case SearchWork:
        searchUser();
        break;
    default:
        // An unknown code ends with failure and no text, so OnBackWorkDone shows an empty status
        // and its default case does nothing.
        message.ok = false;
        message.text.clear();
        break;
    }
    // Completion is reported for every code, failures included.
    worker->OnBackWorkDone();
}

void TFrameGaoShou::loadExperts()
{
    // Cleared before the call, so a failed query never leaves the previous experts behind.
    m_experts.clear();
    const QString failed = u"获取收藏高手数据...失败。"_s;
    guarded(
        [&] {
            m_experts = service()->GaoShou_query_listArray(context().operatorInfo.loginName);
            // An empty answer counts as failure, so a user who follows nobody gets the failed text
            // and a cleared count.
            message.ok = !m_experts.isEmpty();
            message.text = message.ok ? u"获取收藏高手数据...成功。"_s : failed;
        },
        failed);
}

void TFrameGaoShou::loadTerms()
{
    // The terms are kept for later; any failure reads the same.
    const auto terms = ViewingTerms::fetch([this] { return service(); });
    if (terms) {
        m_terms = *terms;
    }
    message.ok = terms.has_value();
    message.text = terms ? u"获取数据...完成。"_s : u"获取数据...失败。"_s;
}

void TFrameGaoShou::viewExpert()
{
    const Option::OperatorInfo &info = context().operatorInfo;
    guarded(
        [&] {
            const auto answer = service()->GaoShou_view20090502(m_expertRecordId, info.loginName, m_expertLoginName);
            // Failure is the default. A missing answer, a Granted answer without account info, or
            // any other result keeps this text.
            message.ok = false;
            message.text = u"数据错误"_s;
            if (!answer) {
                return;
            }
            // A refusal without the service's own words still says that the view failed.
            const QString said = textOf(answer->sm).isEmpty() ? ViewFailed : textOf(answer->sm);
            if (answer->result == Granted && answer->acountInfo) {
                // Only this account is kept. The holdings and log steps read the accountID of its
                // first entry.
                m_viewed = {*answer->acountInfo};
                message.ok = true;
                message.text = textOf(answer->sm);
            } else if (answer->result == Refused) {
                message.text = said;
            } else if (answer->result == NeedsRecharge) {
                message.text = said;
                // A contest login is never asked to recharge. The question is asked inside the
                // step itself, before OnBackWorkDone.
                if (info.dasai != 1 &&
                    MessageBox::question(this, u"高手信息查看"_s, u"您必须充值，才可以查看。现在充值？"_s)) {
                    UrlOpener::open(context().config.paymentPage);
                }
            }
        },
        ViewFailed);
}

void TFrameGaoShou::loadHoldings()
{
    m_holdings.clear();
    const QString account = m_viewed.isEmpty() ? QString() : QString::number(m_viewed.first().accountID);
    guarded(
        [&] {
            m_holdings =
                TFrameChiGu::queryValued([this] { return service(); }, account, context().operatorInfo.feeInfo);
            // Any answer counts as success, even an empty one. Only a failed call gives the failed
            // text.
            message.ok = true;
            message.text = u"获取账户持股数据...完成。"_s;
        },
        u"获取账户持股数据...失败（或无数据）。"_s);
}

void TFrameGaoShou::loadLog()
{
    m_log.clear();
    const QString account = m_viewed.isEmpty() ? QString() : QString::number(m_viewed.first().accountID);
    // A year of trades, whatever the log pane's own limit.
    const QDate today = PaneClock::now().date();
    guarded(
        [&] {
            m_log = service()->JiaoYiLiuShui_query_DataSetWithDate4BCB(
                account, TFrameJiaoYiLiuShui::wireDate(today.addDays(-365)), TFrameJiaoYiLiuShui::wireDate(today));
            message.ok = true;
            message.text = u"获取账户交易流水记录...完成。"_s;
        },
        u"获取账户交易流水记录...失败（或无数据）。"_s);
}

void TFrameGaoShou::searchUser()
{
    m_found.clear();
    guarded(
        [&] {
            m_found = service()->getAccountInfoList(m_searchedName);
            // No match counts as failure: the status reports a missing user and no search window
            // opens.
            message.ok = !m_found.isEmpty();
            message.text = message.ok ? u"查找用户数据...完成。"_s : u"查找用户数据...失败（用户不存在）。"_s;
        },
        u"查找用户数据...失败（或无数据）。"_s);
}

void TFrameGaoShou::unfollow()
{
    const QString failed = u"删除高手数据...失败。"_s;
    guarded(
        [&] {
            message.ok = service()->GaoShou_delete(context().operatorInfo.loginName, m_unfollowAccount);
            message.text = message.ok ? u"删除高手数据...完成。"_s : failed;
        },
        failed);
}

void TFrameGaoShou::OnBackWorkDone()
{
    // Copied because the run calls inside the cases rewrite message while this handler is still
    // reading it.
    const BackWorkMessage done = message;
    ShowStatus(done.text);
    switch (done.code) {
    case ListWork:
        if (done.ok) {
            showExperts();
        } else {
            m_ui->label_count->clear();
        }
        // The terms are fetched after the list whether or not it succeeded.
        run(TermsWork, u"获取数据..."_s);
        break;
    case ViewWork:
        if (done.ok) {
            // Only a granted view continues the chain, with holdings first and the log after.
            run(HoldingsWork, u"获取收藏高手持股数据..."_s);
        } else if (!m_shownRecordId.isEmpty()) {
            // The lists keep the expert shown before: point the experts list back at that one, so the rows
            // never seem to belong to the expert whose view failed.
            const auto shown = m_ui->listView_Account->findItems(m_shownRecordId, Qt::MatchExactly, RecordIdColumn);
            if (!shown.isEmpty()) {
                m_ui->listView_Account->setCurrentItem(shown.first());
            }
        } else {
            // With no expert shown yet, nothing stays selected.
            m_ui->listView_Account->clearSelection();
        }
        break;
    case HoldingsWork: {
        QList<QStringList> rows;
        if (done.ok) {
            for (const auto &holding : std::as_const(m_holdings)) {
                rows.append(TFrameChiGu::cells(holding));
            }
        }
        // A failed holdings query empties the list rather than keeping the previous expert's rows.
        ReportList::replaceRows(m_ui->ListView_ChiGu, rows);
        // Recorded once the holdings are replaced, so a later failed view can point the selection
        // back to this expert.
        m_shownRecordId = m_expertRecordId;
        // The log query runs even when the holdings query failed.
        run(LogWork, u"获取收藏高手交易数据..."_s);
        break;
    }
    case LogWork: {
        QList<QStringList> rows;
        if (done.ok) {
            for (const auto &record : std::as_const(m_log)) {
                rows.append(TFrameJiaoYiLiuShui::cells(record));
            }
        }
        ReportList::replaceRows(m_ui->ListView_JiaoYiLiuShui, rows);
        break;
    }
    case UnfollowWork:
        // The expert leaves the list; the rows of an expert already shown stay until the next view.
        if (done.ok) {
            // Removes every expert whose id equals the unfollowed one, then redraws the list and
            // count locally without a new query.
            m_experts.removeIf([this](const NS_service::GaoShouInfo_client &expert) {
                return expert.gaoshoucountID.value_or(QString()) == m_unfollowAccount;
            });
            showExperts();
        }
        break;
    case SearchWork:
        // The search window needs a host; without one, a successful search only shows its status.
        if (done.ok && host) {
            host->ShowAccountSearch(m_found, m_searchedName);
        }
        break;
    default:
        break;
    }
}

void TFrameGaoShou::showExperts()
{
    m_ui->label_count->setText(u"共计："_s + QString::number(m_experts.size()));
    QList<QStringList> rows;
    for (const auto &expert : std::as_const(m_experts)) {
        // The order matches the four columns: the last two fill the hidden id columns read by
        // clicks and unfollow.
        rows.append({textOf(expert.gaoshouloginname), textOf(expert.gaoshoucountname), textOf(expert.gaoshoucountID),
                     textOf(expert.gaoshouRecordID)});
    }
    ReportList::replaceRows(m_ui->listView_Account, rows);
}

void TFrameGaoShou::resizeEvent(QResizeEvent *event)
{
    TFrameBase::resizeEvent(event);
    FrameResize();
}

void TFrameGaoShou::FrameResize()
{
    QTreeWidget *holdings = m_ui->ListView_ChiGu;
    QTreeWidget *log = m_ui->ListView_JiaoYiLiuShui;
    // The holdings list reaches 10 px from the right edge. Both lists split the height less 17 px,
    // e.g. a 600-px pane gives (600-17)/2 = 291 px each.
    const int width = std::max(0, this->width() - holdings->x() - 10);
    const int height = std::max(0, (this->height() - 17) / 2);
    holdings->setGeometry(holdings->x(), holdings->y(), width, height);
    // bottom() is the last pixel row (y + height - 1), so +1 moves to the next row, and the log
    // starts 4 px below that.
    log->setGeometry(log->x(), holdings->geometry().bottom() + 1 + 4, width, height);
    // The log's label follows the log's top edge.
    m_ui->StaticText5->move(m_ui->StaticText5->x(), log->y());
    m_ui->listView_Account->resize(m_ui->listView_Account->width(),
                                   std::max(0, this->height() - m_ui->listView_Account->y() - 40));
    for (QWidget *bottom : {static_cast<QWidget *>(m_ui->StaticText2), static_cast<QWidget *>(m_ui->Edit1),
                            static_cast<QWidget *>(m_ui->BitBtn1)}) {
        // The search controls sit 32 px above the bottom edge.
        bottom->move(bottom->x(), std::max(0, this->height() - 32));
    }
}
