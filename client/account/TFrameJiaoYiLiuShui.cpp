/*
 * Shows one account's transaction log between two dates in a 16-column sortable list. m_range
 * holds both ends as date and time; the two pickers only change its dates, and setRange writes
 * both without their handlers. A choice in the account box queries at once; Label50 first empties
 * the list and rejects a reversed range or one over MaxDays days. The query sends the range's
 * dates as "yyyy/M/d" text, and OnBackWorkDone turns the records into rows through cells.
 */
#include "TFrameJiaoYiLiuShui.h"
#include "ui_TFrameJiaoYiLiuShui.h"

#include "PaneClock.h"
#include "ServiceSettings.h"

#include <QDateEdit>
#include <QLabel>
#include <QSignalBlocker>

using namespace Qt::StringLiterals;
using NS_service::JiaoYiLiuShuiInfo4BCB;

namespace {

QString textOf(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

} // namespace

TFrameJiaoYiLiuShui::TFrameJiaoYiLiuShui(QWidget *panel, Observer *host, QLabel *statusControl,
                                         Option::AppContext &context)
    : TFrameAccountPane(panel, host, statusControl, context), m_ui(std::make_unique<Ui::TFrameJiaoYiLiuShui>())
{
    m_ui->setupUi(this);
    stretchToWidth = true;
    setUpAccountPane(m_ui->ComboBox_accountName, m_ui->ListView_JiaoYiLiuShui, columns());
    // Column 13 is the trade's profit "交易盈亏".
    reportList()->setColourColumn(13);
    // The stock code is the third column, index 2.
    reportList()->setCodeLink(ReportList::LinkLayout::CodeThird, context.config.quotesPageBase);
    makeClickable(m_ui->Label50, [this] { Label50Click(); });

    // Choosing a date keeps the time of day the range holds: "查询数据" compares whole moments.
    connect(m_ui->dateTimePicker1, &QDateEdit::dateChanged, this, [this](QDate date) { m_range.from.setDate(date); });
    connect(m_ui->dateTimePicker2, &QDateEdit::dateChanged, this, [this](QDate date) { m_range.to.setDate(date); });
    const QDateTime now = PaneClock::now();
    // The first range runs from one day before now to one day after, both at the current time of
    // day.
    setRange(now.addDays(-1), now.addDays(1));
}

TFrameJiaoYiLiuShui::~TFrameJiaoYiLiuShui() = default;

void TFrameJiaoYiLiuShui::setRange(const QDateTime &from, const QDateTime &to)
{
    m_range = {from, to};
    // The blockers keep the pickers' handlers from firing while the range is written whole; they
    // lift at the end of the function.
    const QSignalBlocker first(m_ui->dateTimePicker1);
    const QSignalBlocker second(m_ui->dateTimePicker2);
    m_ui->dateTimePicker1->setDate(from.date());
    m_ui->dateTimePicker2->setDate(to.date());
}

QList<ReportColumn> TFrameJiaoYiLiuShui::columns()
{
    QList<ReportColumn> columns;
    for (const QString &caption : {u"交易类别"_s, u"交易性质"_s, u"股票代码"_s, u"股票名称"_s}) {
        columns.append({caption, 70, ReportList::Text});
    }
    for (const QString &caption : {u"发生数量"_s, u"买入价格"_s, u"卖出价格"_s, u"预买价格"_s, u"预卖价格"_s,
                                   u"成交金额"_s, u"扣除费用"_s, u"合计金额"_s, u"冻结资金"_s, u"交易盈亏"_s}) {
        columns.append({caption, 70, ReportList::Number});
    }
    // Wide enough for the whole "yyyy-MM-dd hh:mm:ss" text; the link range over code and name is unaffected.
    columns.append({u"交易时间"_s, 140, ReportList::DateTime});
    columns.append({u"结果"_s, 70, ReportList::Text});
    return columns;
}

QStringList TFrameJiaoYiLiuShui::cells(const JiaoYiLiuShuiInfo4BCB &record)
{
    return {
        textOf(record.jiaoleibie),    textOf(record.jiaoyixingzhi),   textOf(record.label),
        textOf(record.name),          textOf(record.fashengshuliang), textOf(record.mairujia),
        textOf(record.maichujia),     textOf(record.prebuyjia),       textOf(record.preselljia),
        textOf(record.chengjiaojine), textOf(record.kouchufeiyong),   textOf(record.hejijine),
        textOf(record.dongjiezijin),  textOf(record.jiaoyiyinkui),    textOf(record.jiaoyishijian),
        textOf(record.jieguo),
    };
}

QString TFrameJiaoYiLiuShui::wireDate(const QDate &date)
{
    // QDate::toString with a format uses the C locale: the same digits and order everywhere.
    return date.toString(u"yyyy/M/d"_s);
}

qint64 TFrameJiaoYiLiuShui::wholeDaysBetween(const QDateTime &a, const QDateTime &b)
{
    // Both moments are re-stamped as UTC so secsTo counts wall-clock time without a
    // daylight-saving shift. Example: from 1 March 10:00 to 22 March 09:00 is 20 days 23 hours,
    // giving 20 and passing; to 22 March 10:00 gives 21.
    const QDateTime wallA(a.date(), a.time(), Qt::UTC);
    const QDateTime wallB(b.date(), b.time(), Qt::UTC);
    return qAbs(wallA.secsTo(wallB)) / (24 * 3600);
}

void TFrameJiaoYiLiuShui::ComboBox_accountNameCloseUp()
{
    // The range is not checked here: a new account is shown for whatever the pickers hold.
    reselectAccount();
    ShowStatus(u"获取交易流水信息..."_s);
    message.code = QueryWork;
    worker->DoBackWork();
}

void TFrameJiaoYiLiuShui::Label50Click()
{
    // The list is emptied before the checks, so a rejected range leaves it empty.
    showRows({});
    // Equal moments pass this check.
    if (m_range.from > m_range.to) {
        ShowStatus(u"日期设置错误，起始日期小于截至日期"_s);
        return;
    }
    // A span of exactly 20 whole days is still accepted.
    if (wholeDaysBetween(m_range.from, m_range.to) > MaxDays) {
        ShowStatus(u"起、止日期跨度限定在20天"_s);
        return;
    }
    reselectAccount();
    ShowStatus(u"获取账户交易流水记录..."_s);
    message.code = QueryWork;
    worker->DoBackWork();
}

void TFrameJiaoYiLiuShui::DoBackWork()
{
    // Any other code neither queries nor calls OnBackWorkDone.
    if (message.code == QueryWork) {
        query();
        worker->OnBackWorkDone();
    }
}

void TFrameJiaoYiLiuShui::query()
{
    m_records.clear();
    const QString account = QString::number(context().operatorInfo.currentAccount.accountID);
    guarded(
        [&] {
            // Only the dates are sent; the times of day matter only to the 20-day check.
            m_records = service()->JiaoYiLiuShui_query_DataSetWithDate4BCB(account, wireDate(m_range.from.date()),
                                                                           wireDate(m_range.to.date()));
            message.ok = true;
            message.text = u"获取账户交易流水记录...完成。"_s;
        },
        u"获取账户交易流水记录...失败（或无数据）。"_s);
}

void TFrameJiaoYiLiuShui::OnBackWorkDone()
{
    if (message.code != QueryWork) {
        return;
    }
    QList<QStringList> rows;
    // On failure no rows are built, so the list is emptied.
    if (message.ok) {
        for (const JiaoYiLiuShuiInfo4BCB &record : std::as_const(m_records)) {
            rows.append(cells(record));
        }
    }
    showRows(rows);
    ShowStatus(message.text);
}
