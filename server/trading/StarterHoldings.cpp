/*
 * Gives a user's accounts starting holdings. The caller sets world.clock to buyingMorning(), picks
 * codes() at that same moment, then calls buy(). buy() places each order through TradingEngine and
 * afterwards clears bought_today on all of the user's holdings, so the shares can be sold on the
 * current day.
 */
#include "StarterHoldings.h"

#include "Caller.h"
#include "TradingEngine.h"
#include "Universe.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

namespace sim {

QDateTime StarterHoldings::buyingMorning(QDate chinaToday)
{
    // Only Saturdays and Sundays are skipped: a Monday steps back through Sunday and Saturday to
    // Friday.
    QDate day = chinaToday.addDays(-1);
    while (day.dayOfWeek() > 5) {
        day = day.addDays(-1);
    }
    return QDateTime(day, QTime(10, 0), QTimeZone(MarketClock::ChinaOffsetSeconds));
}

QStringList StarterHoldings::codes(const Market &market, const QDateTime &at)
{
    QStringList found;
    for (const Stock &stock : market.universe().stocks()) {
        const bool special = stock.name.startsWith(u'S') || stock.name.startsWith(u"*S"_s);
        // Skips names starting with "S" or "*S", boards other than "main", and last closes outside
        // 500 to 3000 fen inclusive.
        if (special || stock.board != u"main"_s || stock.lastCloseFen < 500 || stock.lastCloseFen > 3000) {
            continue;
        }
        const std::optional<Quote> quote = market.quote(stock.code, at);
        if (quote && !quote->suspended) {
            found.append(stock.code);
        }
        // The first three matches in universe order; fewer when the universe holds fewer.
        if (found.size() == 3) {
            break;
        }
    }
    return found;
}

int StarterHoldings::buy(World &world, qint64 userId, const QString &name, const QStringList &codes)
{
    TradingEngine engine(world);
    const Caller caller{userId, name, QString()};
    struct Account
    {
        qint64 id, cashFen;
    };
    const std::vector<Account> accounts = world.db.read([&](Transaction &tx) {
        std::vector<Account> found;
        Statement rows = tx.prepare("SELECT id, cash FROM accounts WHERE user_id = ? ORDER BY id");
        rows.bindAll(userId);
        while (rows.step()) {
            found.push_back({rows.int64(0), rows.int64(1)});
        }
        return found;
    });
    int fills = 0;
    for (const Account &account : accounts) {
        for (const QString &code : codes) {
            const std::optional<Quote> quote = engine.quote(code);
            const qint64 lots =
                quote && quote->askPriceFen[0] > 0 ? account.cashFen / 10 / (quote->askPriceFen[0] * 100) : 0;
            if (lots > 0 && engine.buyNow(caller, QString::number(account.id), code, QString::number(lots * 100))) {
                ++fills;
            }
        }
    }
    // Bought on an earlier day: settled, so sellable today.
    world.db.write([&](Transaction &tx) {
        // Clears the flag on every holding of the user's accounts, not only those bought just now.
        tx.prepare(
              "UPDATE holdings SET bought_today = 0 WHERE account_id IN (SELECT id FROM accounts WHERE user_id = ?)")
            .bindAll(userId)
            .run();
    });
    return fills;
}

} // namespace sim
