/*
 * Serves one page that ranks public share-holding accounts by total return and lists what each
 * holds. handle answers only GET and HEAD on its path and passes page() to the snapshot under a
 * name that includes the selling fee rates. page() calls experts(), which reads account figures
 * and holdings inside one database read snapshot, sorts the accounts and keeps the first few. It
 * then prices each holding from the market at the clock's time, after the read has finished.
 * page() values each holding net of selling fees and renders one table per account.
 */
#include "ExpertPages.h"

#include "AccountFigures.h"
#include "Fees.h"
#include "Formatting.h"
#include "HtmlPage.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

using H = HtmlPage;

// Both the only path handle answers and the first part of the snapshot name.
const QString pagePath = u"/gaoshou/chigu.html"_s;

// Maps a sign to the style sheet's up and down classes; zero gives an empty class, so coloured()
// leaves the text unwrapped.
QString direction(qint64 change)
{
    return change > 0 ? u"up"_s : change < 0 ? u"down"_s : QString();
}

QString coloured(qint64 sign, const QString &text)
{
    const QString cls = direction(sign);
    return cls.isEmpty() ? H::escape(text) : u"<span class=\""_s + cls + u"\">"_s + H::escape(text) + u"</span>"_s;
}

// A plus is added only for gains; zero and losses are printed as fenText gives them.
QString signedYuan(qint64 fen)
{
    return (fen > 0 ? u"+"_s : QString()) + Formatting::fenText(fen);
}

/// `gain / base` as a signed percentage with two decimals, rounded half away from zero.
QString signedPercent(qint64 gain, qint64 base)
{
    // A base of zero or below has no meaningful ratio, so a dash is shown instead of dividing.
    if (base <= 0) {
        return u"—"_s;
    }
    // Rounds the magnitude so both signs round alike; adding base before dividing by 2 × base adds
    // one half. For gain 1 and base 3: (20000 + 3) / 6 = 3333, shown as 33.33%; gain 2 gives 6667,
    // shown as 66.67%. The 128-bit product keeps gain × 20000 from overflowing.
    const qint64 magnitude = qint64((__int128(gain < 0 ? -gain : gain) * 20'000 + base) / (__int128(base) * 2));
    return (gain > 0 ? u"+"_s : gain < 0 ? u"-"_s : QString()) + Formatting::fenText(magnitude) + u'%';
}

} // namespace

bool ExpertPages::handle(const HttpRequest &request, HttpResponse &response)
{
    if (request.path != pagePath) {
        return false;
    }
    // The path matched, so even a refused method is claimed by returning true, with 405 and an
    // Allow header.
    if (request.method != u"GET"_s && request.method != u"HEAD"_s) {
        response.setHtml(H::document(u"不支持的请求"_s, H::notice(u"此页面不接受这种请求。"_s, true)), 405);
        response.headers.append({u"Allow"_s, u"GET"_s});
        return true;
    }
    response.headers.append({u"Cache-Control"_s, u"no-store"_s});
    // The page shows what selling would fetch, so the fee rates are part of what it is made from.
    const ServerConfig &config = m_world.config;
    // A change to any of the three rates gives a different name, so pages built under different
    // rates are told apart.
    const QString name = pagePath + u'|' + config.sellCommission + u'|' + config.sellTax + u'|' + config.transferFee;
    m_snapshot.serve(name, response, [&](HttpResponse &snapshot) { snapshot.setHtml(page()); });
    return true;
}

QList<ExpertPages::Expert> ExpertPages::experts() const
{
    // Taken once, so every holding is priced at the same instant the page header reports.
    const QDateTime now = m_world.clock.now();
    // Every public account's figures: read beside the writer, never holding up an order.
    QList<Expert> result = m_world.db.readSnapshot([&](Transaction &tx) {
        // Active public accounts holding shares; the ones whose owners charge for viewing stay private here.
        Statement candidates = tx.prepare(
            "SELECT a.id, a.name FROM accounts a WHERE a.active != 0 AND a.is_public != 0 AND a.paid_view = 0 "
            "AND EXISTS (SELECT 1 FROM holdings h WHERE h.account_id = a.id AND h.quantity > 0) ORDER BY a.id");
        QList<qint64> ids;
        QHash<qint64, QString> accountNames;
        while (candidates.step()) {
            ids.append(candidates.int64(0));
            accountNames.insert(candidates.int64(0), candidates.text(1));
        }
        QList<Expert> ranked;
        // With no candidates, return before AccountFigures is built.
        if (ids.isEmpty()) {
            return ranked;
        }
        const AccountFigures figures(m_world, tx);
        for (const NS_service::AccountInfoDetail &detail : figures.details(ids)) {
            Expert expert;
            expert.accountId = detail.id.value_or(QString()).toLongLong();
            expert.userName = detail.loginName.value_or(QString());
            expert.accountName = accountNames.value(expert.accountId);
            // A figure that fails to parse counts as 0.
            expert.gainFen = Formatting::parseFen(detail.yingkuizonge.text()).value_or(0);
            // Total assets minus the gain leaves what was put in. Example: assets 1,200,000 and
            // gain 200,000 give a base of 1,000,000.
            expert.baseFen = Formatting::parseFen(detail.zongzichan.text()).value_or(0) - expert.gainFen;
            ranked.append(expert);
        }
        // Best total return first, compared exactly; a base that is not positive counts as no return. Equal
        // returns keep the older account first, as the rankings do.
        auto gain = [](const Expert &e) { return e.baseFen > 0 ? e.gainFen : 0; };
        auto base = [](const Expert &e) { return e.baseFen > 0 ? e.baseFen : 1; };
        std::sort(ranked.begin(), ranked.end(), [&](const Expert &a, const Expert &b) {
            // Compares gain(a)/base(a) with gain(b)/base(b) by cross-multiplying. With a at 50/100
            // and b at 30/50: left 50 × 50 = 2500 and right 30 × 100 = 3000, so b (60%) sorts
            // before a (50%).
            const __int128 left = __int128(gain(a)) * base(b);
            const __int128 right = __int128(gain(b)) * base(a);
            return left != right ? left > right : a.accountId < b.accountId;
        });
        // At most ListLength accounts are kept; holdings are queried only for those.
        ranked = ranked.mid(0, ListLength);
        for (Expert &expert : ranked) {
            Statement holdings = tx.prepare("SELECT code, name, quantity, cost FROM holdings "
                                            "WHERE account_id = ? AND quantity > 0 ORDER BY id");
            holdings.bindAll(expert.accountId);
            while (holdings.step()) {
                expert.holdings.append({holdings.text(0), holdings.text(1), holdings.int64(2), holdings.int64(3), 0});
            }
        }
        return ranked;
    });
    // Prices are looked up after the read transaction has returned. A code with no quote at `now`
    // keeps 0, which page() shows as a dash.
    for (Expert &expert : result) {
        for (Holding &holding : expert.holdings) {
            const std::optional<Quote> quote = m_world.market.quote(holding.code, now);
            holding.lastFen = quote ? quote->lastFen : 0;
        }
    }
    return result;
}

QString ExpertPages::page() const
{
    const QList<Expert> list = experts();
    const ServerConfig &config = m_world.config;
    QString body = u"<p>总收益率最高的%1个公开账户现在持有的股票，按收益率排列；行情时间 %2。</p>\n"_s.arg(list.size())
                       .arg(Formatting::chinaTime(m_world.clock.now()));
    if (list.isEmpty()) {
        // Replaces the intro rather than appending to it, so an empty list shows only this
        // section.
        body = u"<section><h2>暂无数据</h2><p>目前还没有持股的公开账户。</p></section>\n"_s;
    }
    int rank = 0;
    for (const Expert &expert : list) {
        QList<QStringList> rows;
        for (const Holding &h : expert.holdings) {
            // Worth its sale after the selling fees, as the holdings pane values a position.
            const qint64 amount = h.lastFen * h.quantity;
            const qint64 fees = Fees::of(amount, {config.sellCommission, config.sellTax, config.transferFee});
            // Without a price the profit stays 0; its cell shows a dash instead.
            const qint64 profit = h.lastFen > 0 ? amount - fees - h.costFen : 0;
            // Cost per share to three decimals. Example: cost 123,456 fen over 1000 shares is
            // 1.23456 yuan, shown as "1.235". Quantity is never 0, since only holdings with
            // quantity > 0 are loaded.
            const QString costPrice = QString::number(double(h.costFen) / 100.0 / double(h.quantity), 'f', 3);
            rows.append({H::link(u"/quote/"_s + h.code, h.code), H::escape(h.name), QString::number(h.quantity),
                         costPrice, h.lastFen > 0 ? Formatting::fenText(h.lastFen) : u"—"_s,
                         h.lastFen > 0 ? coloured(profit, signedYuan(profit)) : u"—"_s});
        }
        // The rank counts up in list order, so it follows the return ordering set in experts().
        body += u"<section class=\"expert\"><h2>第%1名 "_s.arg(++rank) + H::escape(expert.userName) + u" · "_s +
                H::escape(expert.accountName) + u" 总收益率 "_s +
                coloured(expert.gainFen, signedPercent(expert.gainFen, expert.baseFen)) + u"</h2>"_s +
                H::table({u"代码"_s, u"名称"_s, u"持股数量"_s, u"成本价"_s, u"最新价"_s, u"浮动盈亏（元）"_s}, rows) +
                u"</section>\n"_s;
    }
    return H::document(u"高手持股"_s, body);
}

} // namespace sim
