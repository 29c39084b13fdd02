/*
 * Queries trade totals of stocks in two ways, as a one-day ranking or as one stock's records over
 * a date range, and shows them in one sortable list. Each button first passes MemberGate, disables
 * itself, sets message.code and starts background work. DoBackWork reads the widgets and fills
 * m_totals through query(). OnBackWorkDone re-enables the button and has showTotals rebuild the
 * ReportList and columns for that view. cells() turns a record into the ranking cells, and
 * TotalsDelegate colours them by column group, using the pane's current view and last clicked
 * header column.
 */
#include "TFrameVIPUser.h"
#include "ui_TFrameVIPUser.h"

#include "MemberGate.h"
#include "PaneClock.h"
#include "ReportList.h"
#include "TFrameJiaoYiLiuShui.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>

using namespace Qt::StringLiterals;
using NS_service::JiaoYiLiuShuiInfo_pandian20090606;

namespace {

const QString Caption = u"交易总量"_s;
const QString VipQuestion =
    u"交易总量可查询明沼用户的股票交易数量、交易金额等数据统计，可作为选股参考，仅限VIP用户使用，是否了解更多？"_s;
const QString NoTotals = u"没有盘点数据，只能查询今天以前的数据。"_s;
// Every column, the date included, is this wide.
constexpr int ColumnWidth = 80;
// Columns of the day ranking: code and name, ten selling, seven buying, four totals.
constexpr int FirstSelling = 2;
constexpr int FirstBuying = 12;
constexpr int FirstTotal = 19;
// These bounds are positions counted without the date column; cellColours shifts them by one for
// the single-stock view.
constexpr int ColumnCount = 23;

QString whole(qint64 value)
{
    return QString::number(value);
}

QString amount(double value)
{
    // Amounts have two decimals and are right-aligned in eight characters: 1500 becomes "
    // 1500.00".
    return QString::asprintf("%8.2f", value);
}

// Averages keep four decimals, so 1500 over 300 shares prints "  5.0000".
QString average(double total, qint64 quantity)
{
    // No quantity: the amount itself stands in for the average.
    return QString::asprintf("%8.4f", quantity > 0 ? total / double(quantity) : total);
}

QList<ReportColumn> columnsOf(TFrameVIPUser::View view)
{
    QList<ReportColumn> columns;
    // Every view except the day ranking starts with a date column, so the empty NoQuery list and
    // the single-stock list have 24 columns and the ranking has 23.
    if (view != TFrameVIPUser::DayRanking) {
        columns.append({u"日期"_s, ColumnWidth, ReportList::DateTime});
    }
    const QStringList captions = TFrameVIPUser::captions();
    for (int i = 0; i < captions.size(); ++i) {
        columns.append({captions.at(i), ColumnWidth, i < FirstSelling ? ReportList::Text : ReportList::Number});
    }
    return columns;
}

// Paints each cell in the colours of its column.
class TotalsDelegate : public QStyledItemDelegate
{
public:
    // The delegate is owned by the pane and reads the pane's view and sort column while painting,
    // so a repaint is enough to recolour.
    explicit TotalsDelegate(TFrameVIPUser *pane) : QStyledItemDelegate(pane), m_pane(pane) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (const auto colours = TFrameVIPUser::cellColours(m_pane->view(), m_pane->sortColumn(), index.column())) {
            option->backgroundBrush = colours->first;
            // Highlighted text gets the same colour, so a selected row keeps each column's text
            // colour.
            option->palette.setColor(QPalette::Text, colours->second);
            option->palette.setColor(QPalette::HighlightedText, colours->second);
        }
    }

private:
    TFrameVIPUser *m_pane;
};

} // namespace

TFrameVIPUser::TFrameVIPUser(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : TFrameBase(panel, host, statusControl, context), m_ui(std::make_unique<Ui::TFrameVIPUser>())
{
    m_ui->setupUi(this);
    stretchToPanel();
    // The ranking date starts at yesterday and the range at today; NoTotals tells the user that
    // only days before today have totals.
    const QDate today = PaneClock::now().date();
    m_ui->DateTimePicker_dayPH->setDate(today.addDays(-1));
    m_ui->DateTimePicker_gg0->setDate(today);
    m_ui->DateTimePicker_gg1->setDate(today);
    m_ui->textBox_label->clear();
    // The ranking size is chosen with the arrows only.
    m_ui->Edit1->findChild<QLineEdit *>()->setReadOnly(true);
    m_ui->ListView_dayPH->setItemDelegate(new TotalsDelegate(this));
    m_ui->ListView_dayPH->setAllColumnsShowFocus(true);
    // Builds the empty list with NoQuery columns, so headers show before any query.
    showTotals(NoQuery);

    connect(m_ui->button_dayPH, &QPushButton::clicked, this, &TFrameVIPUser::button_dayPHClick);
    connect(m_ui->BitBtn_gg, &QPushButton::clicked, this, &TFrameVIPUser::BitBtn_ggClick);
}

TFrameVIPUser::~TFrameVIPUser() = default;

QStringList TFrameVIPUser::captions()
{
    // Positions 0–1 are code and name, 2–11 selling, 12–18 buying and 19–22 totals, which matches
    // the bounds above.
    return {u"股票代码"_s,     u"股票名称"_s,     u"卖出数量"_s,     u"其中实时数量"_s, u"其中盈亏数量"_s,
            u"卖出金额"_s,     u"其中实时金额"_s, u"其中盈亏金额"_s, u"卖出均价"_s,     u"卖出笔数"_s,
            u"其中实时笔数"_s, u"其中盈亏笔数"_s, u"买入数量"_s,     u"其中实时数量"_s, u"买入金额"_s,
            u"其中实时金额"_s, u"买入均价"_s,     u"买入笔数"_s,     u"其中实时笔数"_s, u"交易总量"_s,
            u"交易总额"_s,     u"交易均价"_s,     u"交易笔数"_s};
}

std::optional<QStringList> TFrameVIPUser::cells(const JiaoYiLiuShuiInfo_pandian20090606 &r)
{
    // All five amount strings must parse; one bad string makes the whole record unreadable.
    bool ok[5] = {};
    const double sellPre = r.mc_maidan_je.toDouble(&ok[0]);
    const double sellNow = r.mc_shishi_je.toDouble(&ok[1]);
    const double sellTarget = r.mc_yingkui_je.toDouble(&ok[2]);
    const double buyPre = r.mr_maidan_je.toDouble(&ok[3]);
    const double buyNow = r.mr_shishi_je.toDouble(&ok[4]);
    if (!std::all_of(std::begin(ok), std::end(ok), [](bool read) { return read; })) {
        return std::nullopt;
    }
    // The first term is cast to qint64, so each sum is done in 64 bits. Selling has three parts
    // and buying two: sells of 100, 200 and 0 give sold 300.
    const qint64 sold = qint64(r.mc_maidan_sl) + r.mc_shishi_sl + r.mc_yingkui_sl;
    const double soldAmount = sellPre + sellNow + sellTarget;
    const qint64 sells = qint64(r.mc_maidan_count) + r.mc_shishi_count + r.mc_yingkui_count;
    const qint64 bought = qint64(r.mr_maidan_sl) + r.mr_shishi_sl;
    const double boughtAmount = buyPre + buyNow;
    const qint64 buys = qint64(r.mr_maidan_count) + r.mr_shishi_count;
    const qint64 traded = sold + bought;
    const double tradedAmount = soldAmount + boughtAmount;
    // The cell order follows captions(): for each side, the sum comes first, then its parts, the
    // average and the counts.
    return QStringList{
        r.code.value_or(QString()),
        r.name.value_or(QString()),
        whole(sold),
        whole(r.mc_shishi_sl),
        whole(r.mc_yingkui_sl),
        amount(soldAmount),
        amount(sellNow),
        amount(sellTarget),
        average(soldAmount, sold),
        whole(sells),
        whole(r.mc_shishi_count),
        whole(r.mc_yingkui_count),
        whole(bought),
        whole(r.mr_shishi_sl),
        amount(boughtAmount),
        amount(buyNow),
        average(boughtAmount, bought),
        whole(buys),
        whole(r.mr_shishi_count),
        whole(traded),
        amount(tradedAmount),
        average(tradedAmount, traded),
        QString::asprintf("%8lld", static_cast<long long>(sells + buys)),
    };
}

std::optional<std::pair<QColor, QColor>> TFrameVIPUser::cellColours(View view, int sortColumn, int column)
{
    // Before any query nothing is coloured.
    if (view == NoQuery) {
        return std::nullopt;
    }
    // The clicked sort column overrides the group colours; a negative sortColumn highlights
    // nothing.
    if (sortColumn >= 0 && column == sortColumn) {
        return std::pair{QColor(0, 0, 255), QColor(Qt::white)};
    }
    // The single-stock view has the date in front of the ranking's columns.
    const int position = view == OneStock ? column - 1 : column;
    // In the single-stock view, column 3 is position 2, the first selling column, and is grey;
    // column 0, the date, is position -1 and gets no colours.
    if (position >= FirstSelling && position < FirstBuying) {
        return std::pair{QColor(0xC0, 0xC0, 0xC0), QColor(Qt::black)};
    }
    if (position >= FirstBuying && position < FirstTotal) {
        return std::pair{QColor(0xA6, 0xCA, 0xF0), QColor(Qt::black)};
    }
    if (position >= FirstTotal && position < ColumnCount) {
        return std::pair{QColor(0x80, 0x80, 0x80), QColor(Qt::white)};
    }
    return std::nullopt;
}

void TFrameVIPUser::button_dayPHClick()
{
    // A false answer from MemberGate stops the query before any status or button changes.
    if (!MemberGate::allows(*this, Caption, VipQuestion)) {
        return;
    }
    ShowStatus(u"开始查询日交易排行..."_s);
    // The button stays disabled until OnBackWorkDone, so it cannot start a second ranking query
    // while one runs.
    m_ui->button_dayPH->setEnabled(false);
    message.code = DayRankingWork;
    worker->DoBackWork();
}

void TFrameVIPUser::BitBtn_ggClick()
{
    if (!MemberGate::allows(*this, Caption, VipQuestion)) {
        return;
    }
    const QDate from = m_ui->DateTimePicker_gg0->date();
    const QDate to = m_ui->DateTimePicker_gg1->date();
    // The checks run in order and the first failure stops with its own status: the date order,
    // then a code of exactly six characters after trimming, then the span.
    if (from > to) {
        ShowStatus(u"日期设置错误，起始日期小于截至日期"_s);
        return;
    }
    if (m_ui->textBox_label->text().trimmed().size() != 6) {
        ShowStatus(u"股票代码必须6位"_s);
        return;
    }
    // The span counts days between the dates, so the 1st to the 2nd counts 1.
    if (qAbs(from.daysTo(to)) > MaxDays) {
        ShowStatus(u"起、止日期跨度限定在31天"_s);
        return;
    }
    ShowStatus(u"开始查询个股交易记录..."_s);
    m_ui->BitBtn_gg->setEnabled(false);
    message.code = OneStockWork;
    worker->DoBackWork();
}

void TFrameVIPUser::DoBackWork()
{
    if (message.code == DayRankingWork) {
        int measure = 0;
        // RadioButton1 to RadioButton9 are looked up by object name; the last checked one gives
        // measure 0 to 8, and none checked gives 0.
        for (int i = 0; i < 9; ++i) {
            if (findChild<QRadioButton *>(u"RadioButton%1"_s.arg(i + 1))->isChecked()) {
                measure = i;
            }
        }
        const QString date = TFrameJiaoYiLiuShui::wireDate(m_ui->DateTimePicker_dayPH->date());
        const int top = m_ui->Edit1->value();
        // The lambda captures these locals by reference; query() calls it before returning, so
        // they are still alive.
        query([&] { return service()->GuPiaoPanDian_DayPH20090606(date, measure, top); }, u"股票日交易排行...完成。"_s);
    } else if (message.code == OneStockWork) {
        const QString from = TFrameJiaoYiLiuShui::wireDate(m_ui->DateTimePicker_gg0->date());
        const QString to = TFrameJiaoYiLiuShui::wireDate(m_ui->DateTimePicker_gg1->date());
        const QString code = m_ui->textBox_label->text().trimmed();
        query([&] { return service()->GuPiaoPanDian_queryOne20090606(from, to, code); }, u"个股交易记录...完成。"_s);
    } else {
        message.ok = false;
        message.text.clear();
    }
    worker->OnBackWorkDone();
}

void TFrameVIPUser::query(const std::function<QList<JiaoYiLiuShuiInfo_pandian20090606>()> &call, const QString &done)
{
    // Cleared first, so a failed call leaves no rows of an earlier query. NoTotals is the failure
    // text handed to guarded.
    m_totals.clear();
    guarded(
        [&] {
            m_totals = call();
            message.ok = true;
            message.text = done;
        },
        NoTotals);
}

void TFrameVIPUser::OnBackWorkDone()
{
    // Only the two known codes re-enable their button and rebuild the list; any other code leaves
    // the pane and the status unchanged.
    if (message.code == DayRankingWork) {
        m_ui->button_dayPH->setEnabled(true);
        showTotals(DayRanking);
    } else if (message.code == OneStockWork) {
        m_ui->BitBtn_gg->setEnabled(true);
        showTotals(OneStock);
    } else {
        return;
    }
    ShowStatus(message.text);
}

void TFrameVIPUser::showTotals(View view)
{
    QTreeWidget *list = m_ui->ListView_dayPH;
    list->clear();
    // A new set of columns starts with fresh sort directions; the highlighted position stays.
    delete m_report;
    m_report = new ReportList(list, columnsOf(view));
    m_report->setSortable(true);
    if (view == DayRanking) {
        // The link layout tells ReportList where the stock code sits: first in the ranking, and
        // second, after the date, in the single-stock view.
        m_report->setCodeLink(ReportList::LinkLayout::CodeFirst, context().config.quotesPageBase);
    } else if (view == OneStock) {
        m_report->setCodeLink(ReportList::LinkLayout::CodeSecond, context().config.quotesPageBase);
    }
    // m_report is the connection's context object, so deleting it at the next rebuild removes this
    // connection; otherwise each rebuild would add another handler.
    connect(list->header(), &QHeaderView::sectionClicked, m_report,
            [this](int column) { ListView_dayPHColumnClick(column); });
    // Set before rows are added, so the delegate colours them for this view.
    m_view = view;

    QList<QTreeWidgetItem *> rows;
    for (const JiaoYiLiuShuiInfo_pandian20090606 &record : std::as_const(m_totals)) {
        std::optional<QStringList> values = cells(record);
        if (!values) {
            break; // an unreadable record ends the list
        }
        if (view == OneStock) {
            values->prepend(record.date0.value_or(QString()));
        }
        rows.append(new QTreeWidgetItem(*values));
    }
    list->addTopLevelItems(rows);
}

void TFrameVIPUser::ListView_dayPHColumnClick(int column)
{
    // The column is only stored and the view repainted; the delegate asks sortColumn() while
    // painting to highlight it.
    m_sortColumn = column;
    m_ui->ListView_dayPH->viewport()->update();
}

void TFrameVIPUser::resizeEvent(QResizeEvent *event)
{
    TFrameBase::resizeEvent(event);
    // The list takes the rest of the pane beside the query tabs.
    QTreeWidget *list = m_ui->ListView_dayPH;
    // Sizes never go negative: a pane smaller than the list's offset gives a zero size.
    list->resize(std::max(0, width() - list->x() - 4), std::max(0, height() - list->y() - 4));
}
