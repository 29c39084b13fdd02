/*
 * Lists every group and lets the user apply to the chosen one with the current account, or leave
 * their current group. Before anything loads, the constructor makes the first contest account of
 * the login state current, and DoBackWork sends that account's accountID as a decimal string. Each
 * action sets message.code and calls worker->DoBackWork, which makes the service call and ends in
 * worker->OnBackWorkDone. Unlike the administrator's dialogs, applying and leaving do not reload
 * the list.
 */
#include "TfrmGroupShenQing.h"
#include "ui_TfrmGroupShenQing.h"

#include "MessageBox.h"
#include "ReportList.h"
#include "ServiceGuard.h"

#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

TfrmGroupShenQing::TfrmGroupShenQing(QWidget *owner, Option::AppContext &context)
    : TfrmBase(owner, context), m_ui(std::make_unique<Ui::TfrmGroupShenQing>())
{
    m_ui->setupUi(body());
    setWindowTitle(u"申请加入"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    resize(749, 475);
    setFixedSize(size());

    // A contest account is the one a student joins a class with.
    Option::OperatorInfo &info = context.operatorInfo;
    for (const NS_service::AccountInfo &account : std::as_const(info.accounts)) {
        if (account.accountType.value_or(QString()) == u"比赛账户"_s) {
            // The change is made on the shared login state, so it outlasts this dialog; with no
            // contest account the current account stays as it was.
            info.currentAccount = account;
            break;
        }
    }

    // The first column holds the group id that an application sends.
    m_list = new ReportList(m_ui->ListView_ChiGu, {{u"id"_s, 70, 0},
                                                   {u"团体名称"_s, 160, ReportList::Text},
                                                   {u"管理者"_s, 100, ReportList::Text},
                                                   {u"比赛开始时间"_s, 100, ReportList::DateTime},
                                                   {u"比赛结束时间"_s, 100, ReportList::DateTime},
                                                   {u"已有人数"_s, 70, ReportList::Number}});
    // Sorting can reorder the rows away from m_groups, which is why button_okClick reads the id
    // from the row's cell instead of using the row index.
    m_list->setSortable(true);
    m_ui->button_ok->setEnabled(false);

    connect(m_ui->ListView_ChiGu, &QTreeWidget::itemSelectionChanged, this,
            &TfrmGroupShenQing::ListView_ChiGuSelectItem);
    connect(m_ui->button_ok, &QPushButton::clicked, this, &TfrmGroupShenQing::button_okClick);
    connect(m_ui->button_quit, &QPushButton::clicked, this, &TfrmGroupShenQing::button_quitClick);
    connect(m_ui->button_return, &QPushButton::clicked, this, &TfrmGroupShenQing::button_returnClick);
}

TfrmGroupShenQing::~TfrmGroupShenQing() = default;

void TfrmGroupShenQing::firstShown()
{
    start();
}

void TfrmGroupShenQing::start()
{
    BeginWork(u"获取团队数据..."_s);
    message.code = ListWork;
    worker->DoBackWork();
}

void TfrmGroupShenQing::ListView_ChiGuSelectItem()
{
    m_ui->button_ok->setEnabled(!m_ui->ListView_ChiGu->selectedItems().isEmpty());
}

void TfrmGroupShenQing::button_okClick()
{
    const QList<QTreeWidgetItem *> selected = m_ui->ListView_ChiGu->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    if (!MessageBox::question(this, u"明沼模拟炒股软件"_s, u"确实要申请加入？"_s)) {
        return;
    }
    // Only the first item in the selection is used.
    m_chosenGroupId = selected.first()->text(0);
    BeginWork(u"申请加入..."_s);
    m_ui->button_ok->setEnabled(false);
    message.code = ApplyWork;
    worker->DoBackWork();
}

void TfrmGroupShenQing::button_quitClick()
{
    // Leaving needs no row: the call takes only the current account.
    if (!MessageBox::question(this, u"明沼模拟炒股软件"_s, u"确实要退出团队？"_s)) {
        return;
    }
    BeginWork(u"退出团体..."_s);
    m_ui->button_quit->setEnabled(false);
    message.code = QuitWork;
    worker->DoBackWork();
}

void TfrmGroupShenQing::button_returnClick()
{
    close();
}

void TfrmGroupShenQing::DoBackWork()
{
    // For example, an accountID of 1024 is sent as "1024".
    const QString account = QString::number(context().operatorInfo.currentAccount.accountID);
    switch (message.code) {
    case ListWork:
        guardServiceCalls(
            message,
            [&] {
                m_groups = service()->Group_query_DataSetAll4BCB();
                message.ok = true;
                message.text = u"获取团队数据...完成。"_s;
            },
            u"获取团队数据...错误。"_s);
        break;
    case ApplyWork:
        guardServiceCalls(
            message,
            [&] {
                message.ok = service()->Group_ShenQing(m_chosenGroupId, account);
                message.text = message.ok ? u"申请成功。"_s : u"申请失败。"_s;
            },
            u"申请失败。"_s);
        break;
    case QuitWork:
        guardServiceCalls(
            message,
            [&] {
                message.ok = service()->Group_Quit(account);
                message.text = message.ok ? u"退出成功。"_s : u"退出失败。"_s;
            },
            u"退出失败。"_s);
        break;
    default:
        return;
    }
    worker->OnBackWorkDone();
}

void TfrmGroupShenQing::OnBackWorkDone()
{
    switch (message.code) {
    case ListWork: {
        // After a failure the groups kept before are shown again.
        QTreeWidget *view = m_ui->ListView_ChiGu;
        // The table is cleared and rebuilt from m_groups, one row per group in service order.
        view->clear();
        for (const NS_service::GroupListInfo4BCB &group : std::as_const(m_groups)) {
            view->addTopLevelItem(
                new QTreeWidgetItem({group.id.value_or(QString()), group.name.value_or(QString()),
                                     group.admin.value_or(QString()), group.starttime.value_or(QString()),
                                     group.endtime.value_or(QString()), group.peopleCount.value_or(QString())}));
        }
        break;
    }
    case ApplyWork:
        // Apply comes back on only if a row is still selected when the work ends.
        m_ui->button_ok->setEnabled(!m_ui->ListView_ChiGu->selectedItems().isEmpty());
        break;
    case QuitWork:
        m_ui->button_quit->setEnabled(true);
        break;
    default:
        break;
    }
    // EndWork runs for every code and shows the outcome text.
    EndWork(message.text);
}
