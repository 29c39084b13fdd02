/*
 * Fills one row of figures per account, one account at a time. The single-shot timer calls
 * loadNext, whose DetailWork step reads the account at m_nextIndex. OnBackWorkDone then adds that
 * account's row, advances the index and calls loadNext again, until the index passes the last
 * account. The follow button runs a separate FollowWork step for the account ID in the chosen row.
 * m_nextIndex is shared by the loading steps and moves only after a row has been added.
 */
#include "TfrmSerchAccountInfomation.h"
#include "ui_TfrmSerchAccountInfomation.h"

#include "AccountDetailRows.h"
#include "ReportList.h"
#include "ServiceGuard.h"

#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

TfrmSerchAccountInfomation::TfrmSerchAccountInfomation(QWidget *parent, Option::AppContext &context,
                                                       const QString &userName,
                                                       const QList<NS_service::AccountInfo> &accounts)
    : TfrmBase(parent, context), m_ui(std::make_unique<Ui::TfrmSerchAccountInfomation>()), m_accounts(accounts),
      m_userName(userName)
{
    m_ui->setupUi(body());
    setWindowTitle(u"搜索用户"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(633, 268);

    // The rows arrive in account order and are not sorted.
    m_list = new ReportList(m_ui->ListView_ChiGu, {{u"账户类型"_s, 70, ReportList::Text},
                                                   {u"账户ID"_s, 70, ReportList::Text},
                                                   {u"总资产"_s, 70, ReportList::Number},
                                                   {u"日排行"_s, 70, ReportList::Number},
                                                   {u"日收益"_s, 70, ReportList::Number}});

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(200);
    // Single-shot, so the first load starts 200 ms after firstShown; the later loads are chained
    // from OnBackWorkDone.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &TfrmSerchAccountInfomation::Timer1Timer);
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &TfrmSerchAccountInfomation::BitBtn1Click);
    connect(m_ui->BitBtn2, &QPushButton::clicked, this, &TfrmSerchAccountInfomation::BitBtn2Click);
}

TfrmSerchAccountInfomation::~TfrmSerchAccountInfomation() = default;

void TfrmSerchAccountInfomation::firstShown()
{
    Timer1->start();
}

void TfrmSerchAccountInfomation::Timer1Timer()
{
    Timer1->stop();
    loadNext();
}

void TfrmSerchAccountInfomation::loadNext()
{
    // Once every account has its row the chain stops here, and an empty account list loads
    // nothing.
    if (m_nextIndex >= m_accounts.size()) {
        return;
    }
    BeginWork(u"获取账户数据..."_s);
    message.code = DetailWork;
    worker->DoBackWork();
}

void TfrmSerchAccountInfomation::BitBtn1Click()
{
    // Emptied first, so a click with no row chosen, or with a blank ID, leaves nothing to follow.
    m_accountToFollow.clear();
    const QList<QTreeWidgetItem *> selected = m_ui->ListView_ChiGu->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    // Column 1 holds the account ID shown for the row.
    const QString id = selected.first()->text(1).trimmed();
    if (id.isEmpty()) {
        return;
    }
    m_accountToFollow = id;
    BeginWork(u"收藏此高手..."_s);
    message.code = FollowWork;
    worker->DoBackWork();
}

void TfrmSerchAccountInfomation::BitBtn2Click()
{
    close();
}

void TfrmSerchAccountInfomation::DoBackWork()
{
    // Any other code returns without OnBackWorkDone.
    if (message.code == DetailWork) {
        queryDetail();
    } else if (message.code == FollowWork) {
        follow();
    } else {
        return;
    }
    worker->OnBackWorkDone();
}

void TfrmSerchAccountInfomation::queryDetail()
{
    m_detail.reset();
    // at() stays in range because loadNext starts this step only while m_nextIndex is below the
    // account count.
    m_detail = AccountDetailRows::load(message, *service(), QString::number(m_accounts.at(m_nextIndex).accountID));
}

void TfrmSerchAccountInfomation::follow()
{
    guardServiceCalls(
        message,
        [&] {
            // ok is the service's own answer, not only whether the call went through.
            message.ok = service()->GaoShou_AddNew(context().operatorInfo.loginName, m_accountToFollow);
            // The service refuses an account the user follows already.
            message.text = message.ok ? u"高手收藏完成。"_s : u"失败！此高手已经收藏。"_s;
        },
        u"高手收藏...失败。"_s);
}

void TfrmSerchAccountInfomation::OnBackWorkDone()
{
    if (message.code == DetailWork) {
        // A failure ends the loading: no row for that account nor for the ones after it.
        if (message.ok && m_detail) {
            const NS_service::AccountInfoDetail &d = *m_detail;
            auto *row = new QTreeWidgetItem({m_accounts.at(m_nextIndex).accountType.value_or(QString()),
                                             d.id.value_or(QString()), d.zongzichan.text(),
                                             QString::number(d.jintianpaihang), d.jinrishouyi.text()});
            m_ui->ListView_ChiGu->addTopLevelItem(row);
            ++m_nextIndex;
            loadNext();
        }
    }
    // The steps nest: the status bar ends with the last step's text.
    EndWork(message.text);
}
