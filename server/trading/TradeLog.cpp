/*
 * Reads the trades table through one SQL statement in which each filter is a nullable parameter.
 * The query template fills either record type. It adds the id, account id and login-name columns
 * only for a type that has those fields and only when asked. dayStart() turns a date argument into
 * the China-time midnight used as a from or to bound.
 */
#include "TradeLog.h"

#include "Formatting.h"
#include "MarketClock.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

#include <limits>

namespace sim {

namespace {

// A NULL parameter turns its clause off. The CAST gives each bare parameter a type for the IS NULL
// test. The id breaks ties between rows with the same time. Column positions 0 to 17 feed fill(),
// and 18 to 20 are read only for export.
const char *const selectRows =
    "SELECT t.kind, t.nature, t.code, t.name, t.quantity, t.buy_price, t.sell_price, t.pre_buy_price, "
    "t.pre_sell_price, t.amount, t.fees, t.total, t.frozen, t.pnl, t.time, t.result, a.name, a.type, t.id, "
    "a.id, u.name FROM trades t JOIN accounts a ON a.id = t.account_id JOIN users u ON u.id = a.user_id "
    "WHERE (CAST(?1 AS BIGINT) IS NULL OR t.account_id = ?1) AND (CAST(?2 AS BIGINT) IS NULL OR a.group_id = ?2) "
    "AND (CAST(?3 AS TEXT) IS NULL OR t.time >= ?3) AND (CAST(?4 AS TEXT) IS NULL OR t.time < ?4) "
    "ORDER BY t.time DESC, t.id DESC LIMIT ?5";

std::optional<QString> bound(const QDateTime &moment)
{
    if (!moment.isValid()) {
        // No bound is bound as NULL, which turns off that time clause.
        return std::nullopt;
    }
    return Formatting::storedTime(moment);
}

template <class Row> void fill(Row &row, const Statement &s)
{
    row.jiaoleibie = s.text(0);
    row.jiaoyixingzhi = s.text(1);
    row.label = s.text(2);
    row.name = s.text(3);
    row.fashengshuliang = QString::number(s.int64(4));
    row.mairujia = Formatting::fenText(s.int64(5));
    row.maichujia = Formatting::fenText(s.int64(6));
    row.prebuyjia = Formatting::fenText(s.int64(7));
    row.preselljia = Formatting::fenText(s.int64(8));
    row.chengjiaojine = Formatting::fenText(s.int64(9));
    row.kouchufeiyong = Formatting::fenText(s.int64(10));
    row.hejijine = Formatting::fenText(s.int64(11));
    row.dongjiezijin = Formatting::fenText(s.int64(12));
    row.jiaoyiyinkui = Formatting::fenText(s.int64(13));
    // Stored UTC text is shown in China time.
    row.jiaoyishijian = Formatting::chinaTime(Formatting::fromStored(s.text(14)));
    row.jieguo = s.text(15);
    row.aacountName = s.text(16);
    row.aacountType = s.text(17);
}

template <class Row> QList<Row> query(Transaction &tx, const TradeLog::Filter &filter, bool exportFields)
{
    Statement statement = tx.prepare(selectRows);
    // Unset filter fields bind as NULL.
    statement.bind(1, filter.accountId).bind(2, filter.groupId).bind(3, bound(filter.from)).bind(4, bound(filter.to));
    // A negative limit is "no limit"; said as the largest one, since only SQLite reads -1 that way.
    statement.bind(5, filter.limit < 0 ? std::numeric_limits<qint64>::max() : qint64(filter.limit));
    QList<Row> rows;
    while (statement.step()) {
        Row row;
        fill(row, statement);
        // Checked at compile time: only a row type with an ID member gets columns 18 to 20, and
        // the plain type never reads them.
        if constexpr (requires { row.ID; }) {
            if (exportFields) {
                row.ID = QString::number(statement.int64(18));
                row.userID = QString::number(statement.int64(19));
                row.loginName = statement.text(20);
            }
        }
        rows.append(row);
    }
    return rows;
}

} // namespace

NS_service::ArrayOfJiaoYiLiuShuiInfo4BCB TradeLog::rows(Transaction &tx, const Filter &filter)
{
    return query<NS_service::JiaoYiLiuShuiInfo4BCB>(tx, filter, false);
}

NS_service::ArrayOfJiaoYiLiuShuiInfo4BCB_forExportExcel TradeLog::exportRows(Transaction &tx, const Filter &filter)
{
    return query<NS_service::JiaoYiLiuShuiInfo4BCB_forExportExcel>(tx, filter, true);
}

QDateTime TradeLog::dayStart(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Keeps what comes before the first space and then before any 'T', so "2012/3/5 9:30" and
    // "2012-03-05T09:30" both give their date.
    const QString datePart = trimmed.section(u' ', 0, 0).section(u'T', 0, 0);
    // One-letter M and d accept one or two digits. The slash form is tried first, then the dash
    // form.
    QDate day = QDate::fromString(datePart, u"yyyy/M/d"_s);
    if (!day.isValid()) {
        day = QDate::fromString(datePart, u"yyyy-M-d"_s);
    }
    if (!day.isValid()) {
        return {};
    }
    // Midnight at the China offset, usable as an inclusive from or an exclusive to.
    return QDateTime(day, QTime(0, 0), QTimeZone(MarketClock::ChinaOffsetSeconds));
}

} // namespace sim
