/*
 * Dialog that shows and edits the administered group's period and member count. Work runs through
 * message.code and worker->DoBackWork, which calls load, save or recount and then OnBackWorkDone.
 * The group record lives in the shared context's operatorInfo.adminGroup: load refreshes it, save
 * replaces it only on success, and showGroup copies it into the form. The first show loads fresh
 * data, and a recount is always followed by another load.
 */
#include "TfrmGroupInfo.h"
#include "ui_TfrmGroupInfo.h"

#include "ServiceGuard.h"

#include <QPushButton>
#include <QTimeZone>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Period dates travel as that date at 00:00 UTC.
QDate wireDate(const NS_service::TXSDateTime &value)
{
    // The stored instant is read in UTC and its date taken, so the local time zone never shifts
    // the day.
    return value.toDateTime(QTimeZone::utc()).toUTC().date();
}

NS_service::TXSDateTime toWire(QDate day)
{
    // The reverse of wireDate: the picked day at midnight UTC.
    return NS_service::TXSDateTime::fromDateTime(QDateTime(day, QTime(0, 0), QTimeZone::utc()));
}

} // namespace

TfrmGroupInfo::TfrmGroupInfo(QWidget *owner, Option::AppContext &context)
    : TfrmBase(owner, context), m_ui(std::make_unique<Ui::TfrmGroupInfo>())
{
    m_ui->setupUi(body());
    setWindowTitle(u"团队属性"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    // Closing after a successful save also destroys the dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    resize(536, 328);

    connect(m_ui->button_ok, &QPushButton::clicked, this, &TfrmGroupInfo::button_okClick);
    connect(m_ui->BitBtn1, &QPushButton::clicked, this, &TfrmGroupInfo::BitBtn1Click);
    connect(m_ui->button_return, &QPushButton::clicked, this, &QDialog::close);
    // Fills the form from the record already held, before firstShown loads a fresh one.
    showGroup();
}

TfrmGroupInfo::~TfrmGroupInfo() = default;

void TfrmGroupInfo::firstShown()
{
    runStep(LoadWork, u"获取团体数据..."_s);
}

bool TfrmGroupInfo::hasGroup() const
{
    const std::optional<NS_service::GroupInfo> &group = context().operatorInfo.adminGroup;
    // A group whose id is empty counts as no group, and both action buttons stay disabled.
    return group && !group->GroupID.value_or(QString()).isEmpty();
}

void TfrmGroupInfo::showGroup()
{
    const NS_service::GroupInfo group = context().operatorInfo.adminGroup.value_or(NS_service::GroupInfo{});
    m_ui->textBox_name->setText(group.GroupName.value_or(QString()));
    m_ui->textBox1->setText(QString::number(group.groupcount));
    m_ui->dateTimePicker1->setDate(wireDate(group.startTime));
    m_ui->dateTimePicker2->setDate(wireDate(group.endTime));
    m_ui->button_ok->setEnabled(hasGroup());
    m_ui->BitBtn1->setEnabled(hasGroup());
}

void TfrmGroupInfo::runStep(qint32 code, const QString &text)
{
    BeginWork(text);
    message.code = code;
    worker->DoBackWork();
}

void TfrmGroupInfo::button_okClick()
{
    const QDate start = m_ui->dateTimePicker1->date();
    const QDate end = m_ui->dateTimePicker2->date();
    // The checks run in order: start after end first, then any date before today(). Each shows its
    // own status and sends nothing.
    if (start > end) {
        ShowStatus(u"开始时间不能大于结束时间"_s);
        return;
    }
    const QDate now = today();
    if (start < now || end < now) {
        ShowStatus(u"比赛时间设定有误"_s);
        return;
    }
    // Without a group, the click does nothing.
    if (!hasGroup()) {
        return;
    }
    // The edit is a copy with the new dates. The shared record is replaced only once the service
    // accepts it, in OnBackWorkDone.
    m_edited = *context().operatorInfo.adminGroup;
    m_edited.startTime = toWire(start);
    m_edited.endTime = toWire(end);
    m_ui->button_ok->setEnabled(false);
    runStep(SaveWork, u"更新团体数据..."_s);
}

void TfrmGroupInfo::BitBtn1Click()
{
    // Stops the animation and shows the last work's status again before the recount starts its
    // own.
    EndWork(message.text);
    m_ui->BitBtn1->setEnabled(false);
    runStep(RecountWork, u"更新会员数..."_s);
}

void TfrmGroupInfo::DoBackWork()
{
    switch (message.code) {
    case SaveWork:
        save();
        break;
    case LoadWork:
        load();
        break;
    case RecountWork:
        recount();
        break;
    default:
        return;
    }
    worker->OnBackWorkDone();
}

void TfrmGroupInfo::load()
{
    // Failure is preset: no answer, or a failed call, leaves both ok and text at failure and keeps
    // the record held before.
    message.ok = false;
    message.text = u"获取团体数据...失败。"_s;
    guardServiceCalls(
        message,
        [&] {
            // No answer (the user administers no group) keeps the record held before.
            const std::optional<NS_service::GroupInfo> answer =
                service()->Group_getGroupByAdminName(context().operatorInfo.loginName);
            if (answer) {
                context().operatorInfo.adminGroup = *answer;
                message.ok = true;
                message.text = u"获取团体数据 成功。"_s;
            }
        },
        u"获取团体数据...失败。"_s);
}

void TfrmGroupInfo::save()
{
    guardServiceCalls(
        message,
        [&] {
            message.ok = service()->Group_modifyGroup(m_edited);
            message.text = message.ok ? u"团体数据更新...完成。"_s : u"团体数据更新...失败。"_s;
        },
        u"团体数据更新...失败。"_s);
}

void TfrmGroupInfo::recount()
{
    // Read before the calls; empty when there is no group, although the button is disabled then.
    const QString groupId =
        context().operatorInfo.adminGroup.value_or(NS_service::GroupInfo{}).GroupID.value_or(QString());
    guardServiceCalls(
        message,
        [&] {
            message.ok = service()->Group_Update_groupcount(groupId);
            message.text = message.ok ? u"更新会员数 成功。"_s : u"更新会员数 失败。"_s;
        },
        u"更新会员数 失败。"_s);
}

void TfrmGroupInfo::OnBackWorkDone()
{
    switch (message.code) {
    case LoadWork:
        EndWork(message.text);
        showGroup();
        break;
    case SaveWork:
        EndWork(message.text);
        if (message.ok) {
            context().operatorInfo.adminGroup = m_edited;
            close();
        } else {
            // After a failed save the dialog stays open, and the button comes back only while a
            // group is held.
            m_ui->button_ok->setEnabled(hasGroup());
        }
        break;
    case RecountWork:
        m_ui->BitBtn1->setEnabled(hasGroup());
        EndWork(message.text);
        // The reload runs whether or not the recount succeeded, and its status replaces the
        // recount's.
        runStep(LoadWork, u"获取团体数据..."_s);
        break;
    default:
        break;
    }
}
