/*
 * Turns an account detail record from the service into captioned text rows, a lookup of one figure
 * by its caption, and the cells of one ranking-table line. A single static table pairs each
 * caption with a reader that formats one field, and both rows and value walk that table in its
 * order. Readers for optional text and for integers always yield a string, while empty decimals
 * and opening days that do not parse yield nothing. Days are shown as the UTC calendar day in
 * yyyy-MM-dd form.
 */
#include "AccountDetailRows.h"

#include <QTimeZone>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using NS_service::AccountInfoDetail;

namespace {

// A figure's text, or nothing when the service left it out.
using Reader = std::function<std::optional<QString>(const AccountInfoDetail &)>;

// One entry of the table: the caption shown and how to read its value.
struct Figure
{
    QString caption;
    Reader read;
};

Reader text(std::optional<QString> AccountInfoDetail::*field)
{
    // Never yields nothing: a missing text field reads as an empty string, so a text field never
    // ends the rows.
    return [field](const AccountInfoDetail &d) { return std::optional<QString>((d.*field).value_or(QString())); };
}

Reader decimal(NS_service::TXSDecimal AccountInfoDetail::*field)
{
    return [field](const AccountInfoDetail &d) {
        // An empty decimal reads as nothing, which ends the rows in rows().
        return (d.*field).isEmpty() ? std::nullopt : std::optional<QString>((d.*field).text());
    };
}

Reader integer(qint32 AccountInfoDetail::*field)
{
    // Always yields a value; an integer the service sends as 0 shows as "0".
    return [field](const AccountInfoDetail &d) { return std::optional<QString>(QString::number(d.*field)); };
}

// The service sends the opening day as midnight UTC; its UTC date is the day.
std::optional<QString> openingDate(const AccountInfoDetail &d)
{
    const QDateTime opened = d.kaihuriqi.toDateTime(QTimeZone::utc());
    // An opening day that does not parse reads as nothing.
    if (!opened.isValid()) {
        return std::nullopt;
    }
    return opened.toUTC().date().toString(u"yyyy-MM-dd"_s);
}

const QList<Figure> &figures()
{
    using D = AccountInfoDetail;
    // Built once, on the first call; its order is the order in which rows() shows the figures.
    static const QList<Figure> list{
        {u"市场类别"_s, text(&D::shichangleibie)},
        {u"团体名称"_s, text(&D::tuantimingcheng)},
        {u"现金余额"_s, decimal(&D::xianjinyue)},
        {u"股票市值"_s, decimal(&D::gupiaoshizhi)},
        {u"股市市值"_s, decimal(&D::gushishizhi)},
        {u"冻结资金"_s, decimal(&D::dongjiezijin)},
        {u"盈亏总额"_s, decimal(&D::yingkuizonge)},
        {u"昨天市值"_s, decimal(&D::zuotianshizhi)},
        {u"今天收益"_s, decimal(&D::jinrishouyi)},
        {u"今天排行"_s, integer(&D::jintianpaihang)},
        {u"上周市值"_s, decimal(&D::shangzhoushizhi)},
        {u"今周收益"_s, decimal(&D::jinzhoushouyi)},
        {u"今周排行"_s, integer(&D::jinzhoupaihang)},
        {u"上月市值"_s, decimal(&D::shangyueshizhi)},
        {u"今月收益"_s, decimal(&D::jinyueshouyi)},
        {u"今月排行"_s, integer(&D::jinyuepaihang)},
        {u"上季市值"_s, decimal(&D::shangjishizhi)},
        {u"今季收益"_s, decimal(&D::jinjishouyi)},
        {u"今季排行"_s, integer(&D::jinjipaihang)},
        {u"上年市值"_s, decimal(&D::shangnianshizhi)},
        {u"今年收益"_s, decimal(&D::jinnianshouyi)},
        {u"今年排行"_s, integer(&D::jinnianpaihang)},
        {u"总资产"_s, decimal(&D::zongzichan)},
        {u"会员级别"_s, text(&D::huiyuanjibie)},
        {u"积分"_s, integer(&D::jifen)},
        {u"人气"_s, integer(&D::renqi)},
        {u"股市市值备份"_s, decimal(&D::gushishizhibeifen)},
        {u"是否公开帐户"_s, text(&D::shifougongkaizhanghu)},
        {u"付费查看"_s, integer(&D::fufeichakan)},
        {u"每次费用"_s, decimal(&D::meicifeiyong)},
        {u"计算排行"_s, integer(&D::jisuanpaihang)},
        {u"已经报名"_s, integer(&D::yijingbaoming)},
        {u"开户金额"_s, integer(&D::kaihujine)},
        {u"开户日期"_s, openingDate},
        {u"今天充值"_s, integer(&D::jintianchongzhi)},
        {u"今周充值"_s, integer(&D::jinzhouchongzhi)},
        {u"今月充值"_s, integer(&D::jinrichongzhi)},
        {u"今季充值"_s, integer(&D::jinjichongzhi)},
        {u"今年充值"_s, integer(&D::jinnianchongzhi)},
        {u"今天支出"_s, integer(&D::jintianzhichu)},
        {u"今周支出"_s, integer(&D::jinzhouzhichu)},
        {u"今月支出"_s, integer(&D::jinyuezhichu)},
        {u"今季支出"_s, integer(&D::jinjizhichu)},
        {u"今年支出"_s, integer(&D::jinnianzhichu)},
    };
    return list;
}

} // namespace

QList<AccountDetailRows::Row> AccountDetailRows::rows(const AccountInfoDetail &detail)
{
    QList<Row> shown;
    for (const Figure &figure : figures()) {
        const std::optional<QString> value = figure.read(detail);
        // Stops at the first figure without a value rather than skipping it, so no later figure is
        // shown either. For example, an empty decimal in the third figure leaves only the first
        // two rows.
        if (!value) {
            break;
        }
        shown.append({figure.caption, *value});
    }
    return shown;
}

QString AccountDetailRows::value(const AccountInfoDetail &detail, const QString &caption)
{
    for (const Figure &figure : figures()) {
        // The first figure with this caption answers. An unknown caption, or a figure with no
        // value, gives an empty string.
        if (figure.caption == caption) {
            return figure.read(detail).value_or(QString());
        }
    }
    return {};
}

QString AccountDetailRows::dayText(const NS_service::TXSDateTime &value)
{
    // Unlike openingDate, only an empty value gives an empty string; any other value is formatted
    // as its UTC day.
    return value.isEmpty() ? QString() : value.toDateTime(QTimeZone::utc()).toUTC().toString(u"yyyy-MM-dd"_s);
}

// Builds the cells in a fixed column order, with decimals passed through text() even when empty
// and ranks as plain numbers, so every call gives the same 23 cells.
QStringList AccountDetailRows::rankingCells(const AccountInfoDetail &d)
{
    const auto rank = [](qint32 value) { return QString::number(value); };
    return {d.loginName.value_or(QString()),
            d.shichangleibie.value_or(QString()),
            d.tuantimingcheng.value_or(QString()),
            d.gupiaoshizhi.text(),
            d.xianjinyue.text(),
            d.gushishizhi.text(),
            d.yingkuizonge.text(),
            d.zuotianshizhi.text(),
            d.jinrishouyi.text(),
            rank(d.jintianpaihang),
            d.shangzhoushizhi.text(),
            d.jinzhoushouyi.text(),
            rank(d.jinzhoupaihang),
            d.shangyueshizhi.text(),
            d.jinyueshouyi.text(),
            rank(d.jinyuepaihang),
            d.shangjishizhi.text(),
            d.jinjishouyi.text(),
            rank(d.jinjipaihang),
            d.shangnianshizhi.text(),
            d.jinnianshouyi.text(),
            rank(d.jinnianpaihang),
            dayText(d.kaihuriqi)};
}
