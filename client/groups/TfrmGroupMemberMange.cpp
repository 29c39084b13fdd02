/*
 * Lists the approved members of the group named by the login state's adminGroup, and removes one
 * of them. Each step sets message.code and calls worker->DoBackWork, which makes the service calls
 * and ends in worker->OnBackWorkDone, where the table and buttons are updated. m_members holds the
 * last list in service order, so a table row index is also an index into it. m_chosenAccountId
 * carries the member picked in button_okClick over to the removal call.
 */
#include "TfrmGroupMemberMange.h"
#include "ui_TfrmGroupMemberMange.h"

#include "GroupMemberRows.h"
#include "MessageBox.h"
#include "ServiceGuard.h"

#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

TfrmGroupMemberMange::TfrmGroupMemberMange(QWidget *owner, Option::AppContext &context)
    : TfrmBase(owner, context), m_ui(std::make_unique<Ui::TfrmGroupMemberMange>())
{
    m_ui->setupUi(body());
    setWindowTitle(u"成员剔出"_s);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    resize(841, 536);
    setFixedSize(size());

    // The rows stay in the service's order: row i is member i.
    new ReportList(m_ui->ListView_ChiGu, GroupMemberRows::memberColumns());
    PopupMenu1 = GroupMemberRows::addRowMenu(this, m_ui->ListView_ChiGu, &TfrmGroupMemberMange::N1Click,
                                             &TfrmGroupMemberMange::N2Click);
    // Removal stays off until a row is selected; ListView_ChiGuSelectItem turns it on.
    m_ui->button_ok->setEnabled(false);

    connect(m_ui->ListView_ChiGu, &QTreeWidget::itemSelectionChanged, this,
            &TfrmGroupMemberMange::ListView_ChiGuSelectItem);
    connect(m_ui->button_ok, &QPushButton::clicked, this, &TfrmGroupMemberMange::button_okClick);
    connect(m_ui->button_return, &QPushButton::clicked, this, &TfrmGroupMemberMange::button_returnClick);
}

TfrmGroupMemberMange::~TfrmGroupMemberMange() = default;

void TfrmGroupMemberMange::firstShown()
{
    start();
}

void TfrmGroupMemberMange::start()
{
    BeginWork(u"获取成员账户列表..."_s);
    message.code = ListWork;
    worker->DoBackWork();
}

int TfrmGroupMemberMange::selectedIndex() const
{
    // The member count goes to GroupMemberRows::selectedRow along with the view, which gives -1
    // when no row is chosen.
    return GroupMemberRows::selectedRow(m_ui->ListView_ChiGu, m_members.size());
}

void TfrmGroupMemberMange::ListView_ChiGuSelectItem()
{
    m_ui->button_ok->setEnabled(!m_ui->ListView_ChiGu->selectedItems().isEmpty());
}

void TfrmGroupMemberMange::button_okClick()
{
    const int index = selectedIndex();
    // The question is asked only when a row is selected, since || stops at a negative index.
    if (index < 0 || !MessageBox::question(this, u"明沼模拟炒股软件"_s, u"剔出成员？"_s)) {
        return;
    }
    // A member without an id sends an empty account id.
    m_chosenAccountId = m_members.at(index).id.value_or(QString());
    BeginWork(u"剔出成员..."_s);
    m_ui->button_ok->setEnabled(false);
    message.code = RemoveWork;
    worker->DoBackWork();
}

void TfrmGroupMemberMange::button_returnClick()
{
    close();
}

void TfrmGroupMemberMange::N1Click()
{
    const int index = selectedIndex();
    if (index >= 0) {
        GroupMemberRows::openHomePage(*this, m_members.at(index).loginName.value_or(QString()));
    }
}

void TfrmGroupMemberMange::N2Click()
{
    const int index = selectedIndex();
    if (index >= 0) {
        GroupMemberRows::openAccountWindow(*this, m_members.at(index));
    }
}

void TfrmGroupMemberMange::DoBackWork()
{
    // Without an administered group, both the listing and the recount use an empty group id.
    const QString groupId =
        context().operatorInfo.adminGroup.value_or(NS_service::GroupInfo{}).GroupID.value_or(QString());
    switch (message.code) {
    case ListWork:
        guardServiceCalls(
            message,
            [&] {
                m_members = service()->Group_getPiZhunList4BCB(groupId);
                message.ok = true;
                message.text = u"获取成员入账户数据...完成。"_s;
            },
            u"获取成员账户数据...失败。"_s);
        break;
    case RemoveWork:
        guardServiceCalls(
            message,
            [&] {
                // The recount goes through the same proxy, and only after the member has left.
                const std::unique_ptr<NS_service::ServiceSoap> proxy = service();
                // Because && short-circuits, the recount runs only when Group_Quit returned true;
                // a refused removal reports failure without it.
                message.ok = proxy->Group_Quit(m_chosenAccountId) && proxy->Group_Update_groupcount(groupId);
                message.text = message.ok ? u"剔出成功。"_s : u"剔出失败。"_s;
            },
            u"剔出失败。"_s);
        break;
    default:
        // An unknown code returns before worker->OnBackWorkDone, so no completion step runs for
        // it.
        return;
    }
    worker->OnBackWorkDone();
}

void TfrmGroupMemberMange::OnBackWorkDone()
{
    if (message.code == ListWork) {
        // After a failure the members kept before are shown again.
        QList<QStringList> rows;
        for (const NS_service::AccountInfoDetail &member : std::as_const(m_members)) {
            rows.append(GroupMemberRows::memberCells(member));
        }
        GroupMemberRows::fill(m_ui->ListView_ChiGu, rows);
        // Removal is switched off after each reload until a row is chosen again.
        m_ui->button_ok->setEnabled(false);
        EndWork(message.text);
        return;
    }
    // This button state lasts only until the reload that follows turns it off again in the list
    // branch.
    m_ui->button_ok->setEnabled(true);
    m_actionText = message.text;
    EndWork(message.text);
    // Every removal attempt is followed by a fresh list.
    start();
}
