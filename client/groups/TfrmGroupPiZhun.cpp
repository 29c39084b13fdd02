/*
 * Lists the accounts that applied to the administered group, and approves one, approves all or
 * turns one away. Every button goes through runAction, which checks the selection, asks for
 * confirmation, records the chosen account id and starts the work code. DoBackWork makes the
 * service call with the group id and name from the login state's adminGroup. OnBackWorkDone
 * re-enables that action's button, keeps its outcome in m_actionText and reloads through start.
 * m_applications stays in service order, so a row index is also an index into it.
 */
#include "TfrmGroupPiZhun.h"
#include "ui_TfrmGroupPiZhun.h"

#include "GroupMemberRows.h"
#include "MessageBox.h"
#include "ServiceGuard.h"

#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

TfrmGroupPiZhun::TfrmGroupPiZhun(QWidget *owner, Option::AppContext &context)
    : TfrmBase(owner, context), m_ui(std::make_unique<Ui::TfrmGroupPiZhun>())
{
    m_ui->setupUi(body());
    setWindowTitle(u"审批"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    resize(809, 507);
    setFixedSize(size());

    // The rows stay in the service's order: row i is application i.
    new ReportList(m_ui->ListView_ChiGu, GroupMemberRows::applicantColumns());
    PopupMenu1 =
        GroupMemberRows::addRowMenu(this, m_ui->ListView_ChiGu, &TfrmGroupPiZhun::N1Click, &TfrmGroupPiZhun::N2Click);
    // Approve stays off until a row is selected.
    m_ui->button_ok->setEnabled(false);

    connect(m_ui->ListView_ChiGu, &QTreeWidget::itemSelectionChanged, this, &TfrmGroupPiZhun::ListView_ChiGuSelectItem);
    connect(m_ui->button_ok, &QPushButton::clicked, this, &TfrmGroupPiZhun::button_okClick);
    connect(m_ui->button_okALL, &QPushButton::clicked, this, &TfrmGroupPiZhun::button_okALLClick);
    connect(m_ui->button_quit, &QPushButton::clicked, this, &TfrmGroupPiZhun::button_quitClick);
    connect(m_ui->button_return, &QPushButton::clicked, this, &TfrmGroupPiZhun::button_returnClick);
}

TfrmGroupPiZhun::~TfrmGroupPiZhun() = default;

void TfrmGroupPiZhun::firstShown()
{
    start();
}

void TfrmGroupPiZhun::start()
{
    BeginWork(u"获取请求加入账户列表..."_s);
    message.code = ListWork;
    worker->DoBackWork();
}

int TfrmGroupPiZhun::selectedIndex() const
{
    return GroupMemberRows::selectedRow(m_ui->ListView_ChiGu, m_applications.size());
}

void TfrmGroupPiZhun::ListView_ChiGuSelectItem()
{
    const bool chosen = !m_ui->ListView_ChiGu->selectedItems().isEmpty();
    m_ui->button_ok->setEnabled(chosen);
    // Approving one and turning one away both need a row; approving all does not depend on the
    // selection.
    m_ui->button_quit->setEnabled(chosen);
}

void TfrmGroupPiZhun::runAction(qint32 code, const QString &question, QWidget *button, bool needsRow)
{
    const int index = selectedIndex();
    // Single actions need a selected row; approving all needs only a non-empty table. For example,
    // with three rows and none selected, 全部批准 goes ahead while 批准 returns at once.
    if (needsRow ? index < 0 : m_ui->ListView_ChiGu->topLevelItemCount() == 0) {
        return;
    }
    if (!MessageBox::question(this, u"明沼模拟炒股软件"_s, question)) {
        return;
    }
    if (needsRow) {
        // Approving all takes its ids from m_applications in DoBackWork, so no single id is
        // recorded for it.
        m_chosenAccountId = m_applications.at(index).id.value_or(QString());
    }
    // Both approvals share one status text; only a rejection gets its own.
    BeginWork(code == RejectWork ? u"剔出..."_s : u"批准加入.."_s);
    // The button of this action is re-enabled in OnBackWorkDone once the work comes back.
    button->setEnabled(false);
    message.code = code;
    worker->DoBackWork();
}

void TfrmGroupPiZhun::button_okClick()
{
    runAction(ApproveWork, u"批准加入？"_s, m_ui->button_ok, true);
}

void TfrmGroupPiZhun::button_okALLClick()
{
    runAction(ApproveAllWork, u"全部批准加入？"_s, m_ui->button_okALL, false);
}

void TfrmGroupPiZhun::button_quitClick()
{
    runAction(RejectWork, u"剔出？"_s, m_ui->button_quit, true);
}

void TfrmGroupPiZhun::button_returnClick()
{
    close();
}

void TfrmGroupPiZhun::N1Click()
{
    const int index = selectedIndex();
    if (index >= 0) {
        GroupMemberRows::openHomePage(*this, m_applications.at(index).loginName.value_or(QString()));
    }
}

void TfrmGroupPiZhun::N2Click()
{
    const int index = selectedIndex();
    if (index >= 0) {
        GroupMemberRows::openAccountWindow(*this, m_applications.at(index));
    }
}

void TfrmGroupPiZhun::DoBackWork()
{
    // With no administered group, the default record gives an empty group id and name to every
    // call below.
    const NS_service::GroupInfo group = context().operatorInfo.adminGroup.value_or(NS_service::GroupInfo{});
    const QString groupId = group.GroupID.value_or(QString());
    const QString groupName = group.GroupName.value_or(QString());
    switch (message.code) {
    case ListWork:
        guardServiceCalls(
            message,
            [&] {
                m_applications = service()->Group_getShenQingList4BCB(groupId);
                message.ok = true;
                message.text = u"获取请求加入账户数据...完成。"_s;
            },
            u"获取请求加入账户数据...失败。"_s);
        break;
    case ApproveWork:
        guardServiceCalls(
            message,
            [&] {
                message.ok = service()->Group_PiZhun(groupId, m_chosenAccountId, groupName);
                message.text = message.ok ? u"批准成功。"_s : u"批准失败。"_s;
            },
            u"批准失败。"_s);
        break;
    case ApproveAllWork: {
        QStringList ids;
        for (const NS_service::AccountInfoDetail &application : std::as_const(m_applications)) {
            // Each id is trimmed before sending; an application without an id adds an empty string
            // to the list.
            ids.append(application.id.value_or(QString()).trimmed());
        }
        // The result is set to failure first, so with no applications at all the step reports 批准失败
        // without calling the service.
        message.ok = false;
        message.text = u"批准失败。"_s;
        if (!ids.isEmpty()) {
            guardServiceCalls(
                message,
                [&] {
                    message.ok = service()->Group_PiZhunList(groupId, ids, groupName);
                    message.text = message.ok ? u"批准成功。"_s : u"批准失败。"_s;
                },
                u"批准失败。"_s);
        }
        break;
    }
    case RejectWork:
        guardServiceCalls(
            message,
            [&] {
                // Turning an applicant away needs only the applicant's account id, not the group.
                message.ok = service()->Group_ShenQing_fan(m_chosenAccountId);
                message.text = message.ok ? u"剔出成功。"_s : u"剔出失败。"_s;
            },
            u"剔出失败。"_s);
        break;
    default:
        // An unknown code skips worker->OnBackWorkDone entirely.
        return;
    }
    worker->OnBackWorkDone();
}

void TfrmGroupPiZhun::OnBackWorkDone()
{
    switch (message.code) {
    case ListWork: {
        // After a failure the applications kept before are shown again.
        QList<QStringList> rows;
        for (const NS_service::AccountInfoDetail &application : std::as_const(m_applications)) {
            rows.append(GroupMemberRows::applicantCells(application));
        }
        GroupMemberRows::fill(m_ui->ListView_ChiGu, rows);
        m_ui->button_ok->setEnabled(false);
        // Both single-row buttons go off until a row is chosen in the fresh list; 全部批准 keeps its
        // state.
        m_ui->button_quit->setEnabled(false);
        EndWork(message.text);
        return;
    }
    case ApproveWork:
        m_ui->button_ok->setEnabled(true);
        break;
    case ApproveAllWork:
        m_ui->button_okALL->setEnabled(true);
        break;
    case RejectWork:
        m_ui->button_quit->setEnabled(true);
        break;
    default:
        // An unknown code only ends the work, without keeping its text or reloading.
        EndWork(message.text);
        return;
    }
    m_actionText = message.text;
    EndWork(message.text);
    // Every action, successful or not, is followed by a fresh list.
    start();
}
