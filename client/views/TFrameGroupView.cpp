/*
 * Shows profit rankings of accounts and lets the user follow a member, and every service call goes
 * through one background-work cycle. run() stores a code in the shared message and calls
 * worker->DoBackWork(). DoBackWork() sets message.ok and message.text for that code, then calls
 * worker->OnBackWorkDone(), which updates the widgets. The first load is a chain: a one-second
 * timer asks for the fee rules, their completion asks for the groups, and a successful groups load
 * asks for the members of the combo box's current entry. Afterwards the combo box and the five
 * ranking radios reload members.
 */
#include "TFrameGroupView.h"
#include "ui_TFrameGroupView.h"

#include "AccountDetailRows.h"
#include "ReportList.h"
#include "ServiceSettings.h"
#include "UrlOpener.h"
#include "ViewingTerms.h"

#include <QAction>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTimeZone>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

using namespace Qt::StringLiterals;
using NS_service::AccountInfoDetail;
using NS_service::GroupInfo;

namespace {

// The two category entries always head the combo box, and loadMembers tells them apart from group
// names by comparing the shown text with these strings.
const QString FreeAccounts = u"免费账户"_s;
const QString VipAccounts = u"VIP账户"_s;
// The first group's place in the combo box, after the two categories.
constexpr int FirstGroupItem = 2;

// An absent text becomes an empty string, so optional fields from the service can feed widgets and
// service calls directly.
QString textOf(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

// A received date-time's own calendar date, "%4d-%02d-%02d".
QString dayOf(const NS_service::TXSDateTime &value)
{
    // The day is taken after converting to UTC, so the printed date is the UTC calendar day; the
    // fifth of April 2011 prints as "2011-04-05".
    const QDate date = value.toDateTime(QTimeZone::utc()).date();
    return QString::asprintf("%4d-%02d-%02d", date.year(), date.month(), date.day());
}

} // namespace

TFrameGroupView::TFrameGroupView(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameBase(panel, host, statusControl, context), m_ui(std::make_unique<Ui::TFrameGroupView>())
{
    m_ui->setupUi(this);
    stretchToPanel();
    // The fee-rules panel stays hidden until showFeeRules learns that viewing is charged.
    m_ui->Panel1->hide();
    // The ReportList gets the 24 columns built by columns(), and rows are coloured by their figure
    // in TodayGainColumn.
    m_report = new ReportList(m_ui->ListView_ChiGu, columns());
    m_report->setSortable(true);
    m_report->setColourColumn(TodayGainColumn);
    m_ui->label_groupText->clear();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    N1 = PopupMenu1->addAction(u"打开个人主页"_s);
    N1->setObjectName(u"N1"_s);
    N3 = PopupMenu1->addAction(u"收藏该高手"_s);
    N3->setObjectName(u"N3"_s);
    connect(N1, &QAction::triggered, this, &TFrameGroupView::N1Click);
    connect(N3, &QAction::triggered, this, &TFrameGroupView::N3Click);
    // The position is mapped from the viewport, because the tree widget reports context-menu
    // positions in viewport coordinates.
    connect(m_ui->ListView_ChiGu, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupMenu1->popup(m_ui->ListView_ChiGu->viewport()->mapToGlobal(at)); });

    // Choosing a combo entry and clicking any of the five ranking radios both reload members,
    // using the current entry and ranking type.
    connect(m_ui->comboBox_Group, &QComboBox::activated, this, &TFrameGroupView::comboBox_GroupCloseUp);
    for (QRadioButton *radio :
         {m_ui->radioButton1, m_ui->radioButton2, m_ui->radioButton3, m_ui->radioButton4, m_ui->radioButton5}) {
        connect(radio, &QRadioButton::clicked, this, &TFrameGroupView::radioButton1Click);
    }

    // The timer is not single-shot; Timer1Timer stops it on the first tick, so the load chain
    // starts once, a second after creation.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrameGroupView::Timer1Timer);
    Timer1->start();
}

TFrameGroupView::~TFrameGroupView() = default;

// There are 3 text columns, 19 number columns, the opening date and a zero-width id column; this
// order puts "今日收益" at TodayGainColumn 8 and the id at IdColumn 23.
QList<ReportColumn> TFrameGroupView::columns()
{
    QList<ReportColumn> columns;
    for (const QString &caption : {u"登陆名称"_s, u"市场类别"_s, u"团体名称"_s}) {
        columns.append({caption, 100, ReportList::Text});
    }
    for (const QString &caption :
         {u"股票市值"_s, u"现金余额"_s, u"总资产"_s, u"盈亏总额"_s, u"昨天市值"_s, u"今日收益"_s, u"今日排行"_s,
          u"上周市值"_s, u"今周收益"_s, u"今周排行"_s, u"上月市值"_s, u"今月收益"_s, u"今月排行"_s, u"上季市值"_s,
          u"今季收益"_s, u"今季排行"_s, u"上年市值"_s, u"今年收益"_s, u"今年排行"_s}) {
        columns.append({caption, 100, ReportList::Number});
    }
    columns.append({u"开户日期"_s, 140, ReportList::DateTime});
    columns.append({u"id"_s, 0, ReportList::DateTime});
    return columns;
}

QStringList TFrameGroupView::cells(const AccountInfoDetail &m)
{
    // The account id goes last, into the hidden column that N3Click reads.
    return AccountDetailRows::rankingCells(m) << m.id.value_or(QString());
}

QString TFrameGroupView::periodText(const GroupInfo &group)
{
    return u"比赛时间： "_s + dayOf(group.startTime) + u"至 "_s + dayOf(group.endTime) + u"，会员数量："_s +
           QString::number(group.groupcount) + u"。"_s;
}

QString TFrameGroupView::unitWord(const QString &unit)
{
    // Units are matched exactly, so "y" or "w" are not in the table and give an empty word.
    static const QHash<QString, QString> words{
        {u"yy"_s, u"年"_s}, {u"q"_s, u"季"_s}, {u"m"_s, u"月"_s}, {u"ww"_s, u"周"_s}, {u"d"_s, u"天"_s},
    };
    return words.value(unit);
}

void TFrameGroupView::run(qint32 code, const QString &status)
{
    // The code set here is what DoBackWork switches on and what OnBackWorkDone later dispatches
    // by.
    ShowStatus(status);
    message.code = code;
    worker->DoBackWork();
}

void TFrameGroupView::Timer1Timer()
{
    Timer1->stop();
    run(FeeRulesWork, u"获取数据..."_s);
}

void TFrameGroupView::comboBox_GroupCloseUp()
{
    loadMembers();
}

void TFrameGroupView::radioButton1Click()
{
    loadMembers();
}

void TFrameGroupView::loadMembers()
{
    const QString text = m_ui->comboBox_Group->currentText();
    if (text == FreeAccounts || text == VipAccounts) {
        m_category = text;
        // Categories have no competition period, so the label is emptied.
        m_ui->label_groupText->clear();
        run(CategoryMembersWork, u"获取成员数据..."_s);
        return;
    }
    // Any other entry is a group at the combo index minus the two categories: combo index 3 is
    // m_groups[1], and an empty box (index -1) gives -3 and stops below.
    const int group = m_ui->comboBox_Group->currentIndex() - FirstGroupItem;
    if (group < 0 || group >= m_groups.size()) {
        return; // nothing chosen: there is nothing to load
    }
    // The group id is kept for DoBackWork; the period label is set now, before the members arrive.
    m_groupId = textOf(m_groups.at(group).GroupID);
    m_ui->label_groupText->setText(periodText(m_groups.at(group)));
    run(GroupMembersWork, u"获取成员数据..."_s);
}

int TFrameGroupView::rankingType() const
{
    const QRadioButton *radios[] = {m_ui->radioButton1, m_ui->radioButton2, m_ui->radioButton3, m_ui->radioButton4,
                                    m_ui->radioButton5};
    // The first checked radio gives the ranking type 0 to 4 sent with member queries; with none
    // checked, type 0 is used.
    for (int type = 0; type < 5; ++type) {
        if (radios[type]->isChecked()) {
            return type;
        }
    }
    return 0;
}

void TFrameGroupView::N1Click()
{
    // Column 0 holds the member's login name, which is sent together with the operator's login
    // name and password to get the page address.
    const QTreeWidgetItem *row = m_ui->ListView_ChiGu->currentItem();
    if (!row) {
        return;
    }
    const Option::OperatorInfo &info = context().operatorInfo;
    try {
        // Only a web address is opened, whatever else the service answers.
        UrlOpener::open(service()->URL_MainPage(info.loginName, info.password, row->text(0)));
    } catch (const NS_service::TransportError &) {
    } catch (const NS_service::ServiceFault &) {
    }
}

void TFrameGroupView::N3Click()
{
    // Cleared first, so a click on an empty row never leaves a previous row's account behind.
    m_accountId.clear();
    const QTreeWidgetItem *row = m_ui->ListView_ChiGu->currentItem();
    if (!row || row->text(IdColumn).trimmed().isEmpty()) {
        return;
    }
    m_accountId = row->text(IdColumn);
    run(FollowWork, u"收藏此高手..."_s);
}

void TFrameGroupView::DoBackWork()
{
    const QString membersFailed = u"获取成员数据失败（或无数据）。"_s;
    // Read once here and used by both member queries.
    const int type = rankingType();
    switch (message.code) {
    case FeeRulesWork: {
        // On failure fetch gives an empty optional; the earlier m_feeRules then stay and ok
        // becomes false.
        const auto rules = ViewingTerms::fetch([this] { return service(); });
        if (rules) {
            m_feeRules = *rules;
        }
        message.ok = rules.has_value();
        message.text = rules ? u"获取数据...完成。"_s : u"获取数据...失败。"_s;
        break;
    }
    case GroupsWork:
        guarded(
            [&] {
                m_groups = service()->Group_query_GroupList();
                message.ok = true;
                message.text = u"获取团队数据...完成。"_s;
            },
            u"获取团队数据...失败（或无数据）。"_s);
        break;
    case GroupMembersWork:
    case CategoryMembersWork:
        guarded(
            [&] {
                // Group members are queried by the chosen group's id, category members by the
                // category text.
                m_members = message.code == GroupMembersWork
                                ? service()->Group_query_GroupData4BCB(m_groupId, type)
                                : service()->Group_query_GroupData_Account4BCB(m_category, type);
                message.ok = true;
                message.text = u"获取成员数据成功。"_s;
            },
            membersFailed);
        break;
    case FollowWork:
        guarded(
            [&] {
                // GaoShou_AddNew answers false for an expert who is already followed.
                // OnBackWorkDone has no case for FollowWork, so only the status changes.
                message.ok = service()->GaoShou_AddNew(context().operatorInfo.loginName, m_accountId);
                message.text = message.ok ? u"高手收藏完成。"_s : u"失败！此高手已经收藏。"_s;
            },
            u"高手收藏...失败。"_s);
        break;
    // An unknown code gives ok false and an empty status.
    default:
        message.ok = false;
        message.text.clear();
        break;
    }
    worker->OnBackWorkDone();
}

void TFrameGroupView::OnBackWorkDone()
{
    // A copy keeps this reply's code and outcome fixed while run() below writes the next request
    // into message.
    const BackWorkMessage done = message;
    ShowStatus(done.text);
    switch (done.code) {
    case FeeRulesWork:
        if (done.ok) {
            showFeeRules();
        }
        // The groups are requested whether or not the fee rules arrived, so a failed fee query
        // does not stop the load chain.
        run(GroupsWork, u"获取团队数据..."_s);
        break;
    case GroupsWork:
        showGroups();
        // showGroups has then selected entry 0, the free accounts, so the first member list shown
        // is that category.
        if (done.ok) {
            loadMembers();
        }
        break;
    case GroupMembersWork:
    case CategoryMembersWork:
        showMembers();
        break;
    default:
        break;
    }
}

void TFrameGroupView::showFeeRules()
{
    // Fees apply only when the flag is exactly 1. Then youxiaoshijian 30 with the unit "d" reads
    // "30天".
    if (m_feeRules.shifouchakanshoufei != 1) {
        m_ui->Panel1->hide();
    } else {
        m_ui->label_mianfeiCount->setText(QString::number(m_feeRules.mianfeichakanshu));
        m_ui->label_mianfeiCount1->setText(QString::number(m_feeRules.shoufeijiage));
        m_ui->label_mianfeiCount2->setText(QString::number(m_feeRules.youxiaoshijian) +
                                           unitWord(textOf(m_feeRules.youxiaoshijiandanwei)));
        m_ui->Panel1->show();
    }
    // The panel's visibility decides how much height the list gets, so the layout is redone.
    layOut();
}

void TFrameGroupView::showGroups()
{
    QComboBox *box = m_ui->comboBox_Group;
    box->clear();
    box->addItems({FreeAccounts, VipAccounts});
    // message still holds the groups reply here, so message.ok is that reply's outcome.
    if (message.ok) {
        for (const GroupInfo &group : std::as_const(m_groups)) {
            box->addItem(textOf(group.GroupName));
        }
        box->setCurrentIndex(0);
    } else {
        // On failure the groups are dropped so a combo index minus FirstGroupItem never points at
        // stale entries, and no entry is selected.
        m_groups.clear();
        box->setCurrentIndex(-1);
    }
}

void TFrameGroupView::showMembers()
{
    QTreeWidget *list = m_ui->ListView_ChiGu;
    list->clear();
    // A failed query empties both the list and the members, so an error never leaves the previous
    // ranking on screen.
    if (!message.ok) {
        m_members.clear();
        return;
    }
    QList<QTreeWidgetItem *> rows;
    for (const AccountInfoDetail &member : std::as_const(m_members)) {
        rows.append(new QTreeWidgetItem(cells(member)));
    }
    list->addTopLevelItems(rows);
}

void TFrameGroupView::resizeEvent(QResizeEvent *event)
{
    TFrameBase::resizeEvent(event);
    layOut();
}

void TFrameGroupView::layOut()
{
    // The list fills the pane; the fee rules, when shown, take the bottom edge.
    QTreeWidget *list = m_ui->ListView_ChiGu;
    QWidget *rules = m_ui->Panel1;
    // With a 500-pixel pane, a 60-pixel panel and the list at y 30, the panel sits at y 438 and
    // the list is 406 high, ending two pixels above it; with the panel hidden the list is 466
    // high.
    const int bottom = !rules->isHidden() ? height() - rules->height() - 4 : height() - 4;
    rules->setGeometry(list->x(), height() - rules->height() - 2, std::max(0, width() - 2 * list->x()),
                       rules->height());
    list->setGeometry(list->x(), list->y(), std::max(0, width() - 2 * list->x()), std::max(0, bottom - list->y()));
}
