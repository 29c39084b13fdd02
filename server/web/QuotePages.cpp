/*
 * Serves the browser quote pages: an overview with three indices, the composite's intraday line
 * and three ranking lists, and one page per stock with a five-level book and charts. Each page has
 * a JSON twin under /quote/api/, and the chart library file is served alongside. handle filters
 * method and path, then passes every page and JSON body through the PageSnapshot cache, whose
 * compute callback is respond. The HTML is rendered on the server from the same JSON the embedded
 * scripts poll, and the scripts rewrite the same ids and classes. The C++ formatting helpers and
 * their script counterparts must therefore produce identical text.
 */
#include "QuotePages.h"

#include "Formatting.h"
#include "HtmlPage.h"
#include "SessionTime.h"
#include "StaticAsset.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

using H = HtmlPage;

// A ranking list shows at most this many rows, and fewer when fewer stocks have traded.
constexpr qsizetype listLength = 10;
// Polling interval of both scripts, substituted textually for POLL_MS when a page is built.
constexpr int pollMs = 3000;
// The overview is base itself, a stock page is base plus its six-digit code, and the JSON lives at
// apiBase plus "overview" or a code.
const QString base = u"/quote/"_s;
const QString apiBase = u"/quote/api/"_s;
// Lies outside base, so handle checks it separately; both pages load it by script tag from this
// address.
const QString chartPath = u"/static/echarts.min.js"_s;

/// Compact and dark like a terminal's quote screen: the client embeds the pages in a panel of about 880×270.
const QString styleSheet = uR"(
* { box-sizing: border-box; }
html, body { margin: 0; height: 100%; }
body { font: 12px/1.5 "Noto Sans CJK SC", "Noto Sans SC", sans-serif; background: #0b0f17; color: #d8dee9; }
a { color: #8fb8ff; text-decoration: none; }
a:hover { text-decoration: underline; }
.bar { display: flex; flex-wrap: wrap; align-items: baseline; gap: 2px 14px; padding: 3px 8px;
       background: #131a26; border-bottom: 1px solid #253045; }
.title { font-size: 15px; font-weight: bold; color: #fff; }
.big { font-size: 18px; font-weight: bold; }
.muted, th { color: #7d8799; font-weight: normal; }
.up { color: #ff4d4f; } .down { color: #2fbf5b; } .flat { color: #d8dee9; }
.spacer { flex: 1; }
table { border-collapse: collapse; width: 100%; }
td, th { padding: 0 4px; white-space: nowrap; text-align: right; line-height: 18px; }
td:first-child, th:first-child { text-align: left; }
td.name { overflow: hidden; text-overflow: ellipsis; max-width: 9em; }
h2 { font-size: 12px; margin: 0; color: #fac83c; }
.indices { display: flex; flex-wrap: wrap; gap: 6px; padding: 4px 8px 0; }
.index { flex: 1; min-width: 150px; background: #131a26; padding: 1px 8px; border-radius: 3px; }
.index b { font-size: 14px; margin: 0 6px; }
.overview { display: flex; gap: 10px; padding: 2px 8px; }
.trendbox { flex: 0 0 22%; min-width: 170px; max-width: 520px; display: flex; flex-direction: column; }
.trendwrap { position: relative; }
#trend { height: calc(100vh - 78px); min-height: 150px; max-height: 440px; }
#trendEmpty { position: absolute; inset: 0; margin: 0; display: flex; align-items: center; justify-content: center; }
#trendEmpty[hidden] { display: none; }
.lists { flex: 1; min-width: 0; display: flex; flex-wrap: wrap; gap: 4px 12px; }
.lists section { flex: 1 1 auto; min-width: 180px; }
@media (max-width: 1100px) { .lists .code { display: none; } .lists td, .lists th { padding: 0 3px; } }
.stock { display: flex; gap: 8px; padding: 2px 8px; }
.book { width: 210px; flex: none; }
.book tr.bid td { border-top: 1px solid #253045; }
.book tr.bid ~ tr.bid td { border-top: 0; }
.chartbox { flex: 1; min-width: 0; display: flex; flex-direction: column; }
.tabs button { background: #1c2434; color: #d8dee9; border: 1px solid #253045; padding: 0 10px; font: inherit;
               cursor: pointer; }
.tabs button.on { background: #c8282d; border-color: #c8282d; color: #fff; }
#chart { flex: 1; min-height: 190px; height: calc(100vh - 64px); }
.missing { display: flex; align-items: center; justify-content: center; color: #7d8799;
                 border: 1px dashed #253045; }
.notice { padding: 16px 20px; font-size: 14px; }
)"_s;

// Zero or negative prices print a dash, so an unpriced quote or an empty book level reads "—"
// rather than 0.00, as the script's yuan does.
QString yuan(qint64 fen)
{
    return fen > 0 ? Formatting::fenText(fen) : u"—"_s;
}

// Class names for the stylesheet's .up, .down and .flat rules, chosen by the sign of a change.
QString direction(qint64 change)
{
    return change > 0 ? u"up"_s : change < 0 ? u"down"_s : u"flat"_s;
}

/// `part / whole` as a signed percentage with two decimals, rounded half away from zero: "+1.23%".
QString signedPercent(qint64 part, qint64 whole)
{
    if (whole <= 0) {
        return u"—"_s;
    }
    // magnitude is hundredths of a percent, |part|×10000/whole with half rounded up via
    // (2x+whole)/(2·whole). For example, part 1 and whole 20000 give (20000+20000)/40000 = 1,
    // printed "+0.01%". Part 123 and whole 10000 give 2470000/20000 = 123, printed "+1.23%". The
    // 128-bit product keeps part×20000 from overflowing.
    const qint64 magnitude = qint64((__int128(part < 0 ? -part : part) * 20'000 + whole) / (__int128(whole) * 2));
    return (part > 0 ? u"+"_s : part < 0 ? u"-"_s : QString()) + Formatting::fenText(magnitude) + u'%';
}

QString signedYuan(qint64 fen)
{
    // Only a positive amount gets an explicit plus; zero and negative amounts are printed by
    // fenText as they are.
    return (fen > 0 ? u"+"_s : QString()) + Formatting::fenText(fen);
}

QString span(const QString &id, const QString &cssClass, const QString &text)
{
    // Only the text is escaped; id and class go in raw, and every caller here passes fixed
    // identifiers or direction() results.
    return u"<span id=\""_s + id + u"\" class=\""_s + cssClass + u"\">"_s + H::escape(text) + u"</span>"_s;
}

/// The market's state line at `at`: time and phase, or the day whose close is shown on a day off.
QString stateText(const QDateTime &at)
{
    const SessionTime::Position position = SessionTime::locate(at);
    // A clock position outside any known session day prints 无行情.
    if (!position.isValid()) {
        return u"无行情"_s;
    }
    // When the located trading day is not today's date in China time, the clock stands on a day
    // without a session, and the line names the day whose close is on screen.
    if (position.day != MarketClock::toChinaTime(at).date()) {
        return u"休市，%1收盘"_s.arg(position.day.toString(Qt::ISODate));
    }
    return Formatting::phaseText(position.phase);
}

QJsonObject row(const Quote &quote)
{
    // The integer fields a ranking row needs; both the C++ rankingRow and the script format them
    // from these same fen and share values.
    return {{u"code"_s, quote.code},          {u"name"_s, quote.name},
            {u"lastFen"_s, quote.lastFen},    {u"prevCloseFen"_s, quote.prevCloseFen},
            {u"volume"_s, quote.volume},      {u"amountFen"_s, quote.amountFen},
            {u"suspended"_s, quote.suspended}};
}

/// Compares the day's change ratios exactly; previous closes are positive.
int compareChange(const Quote &a, const Quote &b)
{
    // Cross-multiplying compares (lastA−prevA)/prevA with (lastB−prevB)/prevB without division,
    // which works because both previous closes are positive. For example, a at 1050/1000 (+5%) and
    // b at 2090/2000 (+4.5%) give left 50×2000 = 100000 and right 90×1000 = 90000, so the result
    // is 1.
    const __int128 left = __int128(a.lastFen - a.prevCloseFen) * b.prevCloseFen;
    const __int128 right = __int128(b.lastFen - b.prevCloseFen) * a.prevCloseFen;
    return left < right ? -1 : left > right ? 1 : 0;
}

QJsonArray firstRows(std::vector<Quote> quotes, const std::function<bool(const Quote &, const Quote &)> &before)
{
    // quotes arrives by value, so each of the three lists sorts its own copy. partial_sort orders
    // only the first count entries, and an empty vector yields an empty array.
    const qsizetype count = std::min<qsizetype>(listLength, qsizetype(quotes.size()));
    std::partial_sort(quotes.begin(), quotes.begin() + count, quotes.end(), before);
    QJsonArray rows;
    for (qsizetype i = 0; i < count; ++i) {
        rows.append(row(quotes[size_t(i)]));
    }
    return rows;
}

// Five levels in array order, level 0 being the best price; stockPage and the script index them as
// 0 to 4.
QJsonArray book(const std::array<qint64, 5> &prices, const std::array<qint64, 5> &volumes)
{
    QJsonArray levels;
    for (size_t i = 0; i < prices.size(); ++i) {
        levels.append(QJsonObject{{u"priceFen"_s, prices[i]}, {u"volume"_s, volumes[i]}});
    }
    return levels;
}

// A missing or non-numeric key reads as 0 through QJsonValue::toInteger, which yuan then shows as
// a dash.
qint64 fen(const QJsonObject &object, const QString &key)
{
    return object.value(key).toInteger();
}

QString document(const QString &title, const QString &bodyAttributes, const QString &body, const QString &script)
{
    // The title is escaped but bodyAttributes and body are inserted raw, so callers escape their
    // parts. The stylesheet is inlined, and the script goes last so the elements it looks up
    // already exist.
    QString html = u"<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\">"_s
                   u"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"><title>"_s +
                   H::escape(title) + u" - 明沼行情</title><style>"_s + styleSheet + u"</style></head><body"_s +
                   bodyAttributes + u">\n"_s + body;
    // The not-found page passes no script and so never polls.
    if (!script.isEmpty()) {
        html += u"<script>"_s + script + u"</script>\n"_s;
    }
    return html + u"</body></html>\n"_s;
}

/// One row of a ranking list, as the page's script also draws it.
QString rankingRow(const QJsonObject &quote, bool amountColumn)
{
    const qint64 last = fen(quote, u"lastFen"_s);
    const qint64 previous = fen(quote, u"prevCloseFen"_s);
    const QString cls = direction(last - previous);
    const QString code = quote.value(u"code"_s).toString();
    QString html = u"<tr><td class=\"name\">"_s + H::link(base + code, quote.value(u"name"_s).toString()) +
                   u" <span class=\"muted code\">"_s + H::escape(code) + u"</span></td><td class=\""_s + cls +
                   u"\">"_s + yuan(last) + u"</td><td class=\""_s + cls + u"\">"_s +
                   signedPercent(last - previous, previous) + u"</td>"_s;
    if (amountColumn) {
        // Fen become hundredths of 万元 by dividing by 10000, rounded half up by the added 5000. For
        // example, 123,456,789 fen (1,234,567.89 yuan) becomes 12346, printed "123.46". The script
        // computes the same with Math.round(amountFen/10000)/100.
        html += u"<td>"_s + Formatting::fenText((fen(quote, u"amountFen"_s) + 5'000) / 10'000) + u"</td>"_s;
    }
    return html + u"</tr>"_s;
}

QString rankingTable(const QString &id, const QString &heading, const QJsonArray &rows, bool amountColumn)
{
    // The tbody id is the element the overview script's fill replaces on each poll.
    QString html = u"<section><h2>"_s + H::escape(heading) +
                   u"</h2><table><thead><tr><th>名称</th><th>最新</th>"_s
                   u"<th>涨跌幅</th>"_s +
                   (amountColumn ? u"<th>成交额(万)</th>"_s : QString()) + u"</tr></thead><tbody id=\""_s + id +
                   u"\">"_s;
    for (const QJsonValue &quote : rows) {
        html += rankingRow(quote.toObject(), amountColumn);
    }
    // Same empty-list row the script's fill writes, so a reload and a poll look alike.
    if (rows.isEmpty()) {
        html += u"<tr><td class=\"muted\">暂无数据</td></tr>"_s;
    }
    return html + u"</tbody></table></section>"_s;
}

// Ids index<i>v, index<i>c and index<i>p are what the script updates by array position. The page
// and the JSON both take their order from indices(), and that shared order is what keeps them
// matched.
QString indexBox(const QJsonObject &index, int position)
{
    const qint64 value = fen(index, u"value"_s);
    const qint64 previous = fen(index, u"previous"_s);
    const QString cls = direction(value - previous);
    const QString id = u"index"_s + QString::number(position);
    return u"<div class=\"index\">"_s + H::escape(index.value(u"name"_s).toString()) +
           span(id + u"v"_s, cls, Formatting::fenText(value)) + u" "_s +
           span(id + u"c"_s, cls, signedYuan(value - previous)) + u" "_s +
           span(id + u"p"_s, cls, signedPercent(value - previous, previous)) + u"</div>"_s;
}

/// The composite index's intraday chart; the script draws into #trend. Without points it says so.
QString trendBox(const QJsonObject &trend)
{
    // #trendEmpty starts hidden when points exist; the script's drawTrend toggles it on later
    // polls.
    const bool empty = trend.value(u"points"_s).toArray().isEmpty();
    return u"<section class=\"trendbox\"><h2>明沼综指 分时 <span id=\"trendDay\" class=\"muted\">"_s +
           H::escape(trend.value(u"day"_s).toString()) +
           u"</span></h2><div class=\"trendwrap\"><div id=\"trend\"><noscript>图表需要浏览器脚本。</noscript></div>"_s
           u"<p id=\"trendEmpty\" class=\"muted\""_s +
           (empty ? QString() : u" hidden"_s) + u">暂无分时数据</p></div></section>"_s;
}

/// The close on the market's anchor day of an index member; 0 for a quote that is no member (unknown,
/// unpriced or without a previous close).
qint64 anchorClose(const Quote &quote, const Universe &universe)
{
    // A quote joins the indices only if its stock is known and it has a positive anchor close,
    // last price and previous close. Every other quote returns 0 and is skipped.
    const Stock *stock = universe.find(quote.code);
    if (!stock || stock->lastCloseFen <= 0 || quote.lastFen <= 0 || quote.prevCloseFen <= 0) {
        return 0;
    }
    return stock->lastCloseFen;
}

/// A price relative to the anchor close, in millionths of a point: 1000 points × price / anchor close.
__int128 relative(qint64 priceFen, qint64 anchorFen)
{
    // One million millionths per point times 1000 points. For example, price 1100 fen against
    // anchor 1000 fen gives 1,100,000,000, that is 1100 points. Division truncates toward zero.
    constexpr qint64 scale = 1'000'000'000;
    return __int128(priceFen) * scale / anchorFen;
}

/// The mean of `members` relatives, from millionths of a point to hundredths, rounded half up.
qint64 hundredths(__int128 sum, qsizetype members)
{
    // Dividing by members×10000 both averages and turns millionths into hundredths. For example,
    // two members at 1100 and 1000 points sum to 2.1e9; with divisor 20000 the result is
    // (2.1e9+10000)/20000 = 105000, i.e. 1050.00. No members gives 0.
    if (members <= 0) {
        return 0;
    }
    const __int128 divisor = __int128(members) * 10'000;
    return qint64((sum + divisor / 2) / divisor);
}

// The scripts keep a page current by polling its JSON; they draw the same markup the server wrote.
const QString commonScript = uR"JS(
const yuan = f => f > 0 ? (f / 100).toFixed(2) : '—';
const dir = d => d > 0 ? 'up' : d < 0 ? 'down' : 'flat';
const signedPercent = (part, whole) => {
  if (whole <= 0) return '—';
  const v = Math.round(Math.abs(part) * 10000 / whole) / 100;
  return (part > 0 ? '+' : part < 0 ? '-' : '') + v.toFixed(2) + '%';
};
const escapeHtml = t => String(t).replace(/[&<>"']/g, c => ({'&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;'})[c]);
const setText = (id, text, cls) => {
  const e = document.getElementById(id);
  if (!e) return;
  e.textContent = text;
  if (cls !== undefined) e.className = cls;
};
// The session's minutes as a chart axis: 09:30-11:29 and 13:00-14:59.
function minuteAxis() {
  const labels = [];
  const add = (h, m, count) => {
    for (let i = 0; i < count; ++i) {
      const t = h * 60 + m + i;
      labels.push(String(Math.floor(t / 60)).padStart(2, '0') + ':' + String(t % 60).padStart(2, '0'));
    }
  };
  add(9, 30, 120);
  add(13, 0, 120);
  return labels;
}
const minutes = minuteAxis();
const red = '#ff4d4f', green = '#2fbf5b', grid = '#253045', label = '#7d8799';
const axisStyle = {axisLine: {lineStyle: {color: grid}}, axisLabel: {color: label, fontSize: 10}, splitLine: {lineStyle: {color: grid}}};
const chartMissing = '图表不可用：服务器上没有图表库（请运行 scripts/install-deps）';
)JS"_s;

// The overview script uses names defined in commonScript and is always appended after it. POLL_MS
// and INITIAL_TREND are filled in by overviewPage. The trend's y-range is symmetric around the
// previous close and spans at least 1% of it. For example, previous 100000 (1000.00 points) gives
// a spread of at least 10 points before the 10% margin is added.
const QString overviewScript = uR"JS(
function rankingRow(q, amount) {
  const c = dir(q.lastFen - q.prevCloseFen);
  let html = '<tr><td class="name"><a href="/quote/' + escapeHtml(q.code) + '">' + escapeHtml(q.name) +
    '</a> <span class="muted code">' + escapeHtml(q.code) + '</span></td><td class="' + c + '">' + yuan(q.lastFen) +
    '</td><td class="' + c + '">' + signedPercent(q.lastFen - q.prevCloseFen, q.prevCloseFen) + '</td>';
  if (amount) html += '<td>' + (Math.round(q.amountFen / 10000) / 100).toFixed(2) + '</td>';
  return html + '</tr>';
}
function fill(id, rows, amount) {
  const body = document.getElementById(id);
  if (body) body.innerHTML = rows.length ? rows.map(q => rankingRow(q, amount)).join('') : '<tr><td class="muted">暂无数据</td></tr>';
}
async function refresh() {
  try {
    const response = await fetch('/quote/api/overview', {cache: 'no-store'});
    if (!response.ok) throw new Error(response.status);
    const o = await response.json();
    setText('time', o.time);
    setText('state', o.state);
    o.indices.forEach((index, i) => {
      const c = dir(index.value - index.previous);
      setText('index' + i + 'v', (index.value / 100).toFixed(2), c);
      setText('index' + i + 'c', (index.value > index.previous ? '+' : '') + ((index.value - index.previous) / 100).toFixed(2), c);
      setText('index' + i + 'p', signedPercent(index.value - index.previous, index.previous), c);
    });
    setText('breadth', '涨' + o.up + ' 跌' + o.down + ' 平' + o.flat);
    fill('gainers', o.gainers, false);
    fill('losers', o.losers, false);
    fill('active', o.active, true);
    drawTrend(o.intraday);
    setText('status', '');
  } catch (e) {
    setText('status', '行情更新失败，稍后重试', 'muted');
  }
}

// The composite index's intraday line: red above the previous close, green below, the close dashed.
const trendBox = document.getElementById('trend');
let trend = null;
function trendOption(s) {
  const base = s.previous / 100;
  let spread = Math.max(1, s.previous / 10000);
  const values = [];
  for (const p of s.points) {
    values.push([p.time, p.value / 100]);
    spread = Math.max(spread, Math.abs(p.value - s.previous) / 100);
  }
  spread *= 1.1;
  return {
    animation: false,
    grid: {left: 46, right: 6, top: 6, bottom: 18},
    tooltip: {trigger: 'axis', confine: true, textStyle: {fontSize: 11}},
    xAxis: {type: 'category', data: minutes, boundaryGap: false, axisLine: axisStyle.axisLine,
            axisLabel: {color: label, fontSize: 10, interval: i => i === 0 || i === 120 || i === 239, showMaxLabel: true}},
    yAxis: {type: 'value', min: +(base - spread).toFixed(2), max: +(base + spread).toFixed(2), splitNumber: 2,
            axisLine: axisStyle.axisLine, splitLine: axisStyle.splitLine,
            axisLabel: {color: label, fontSize: 10, formatter: v => v.toFixed(spread < 10 ? 1 : 0)}},
    // Both pieces need finite bounds: open-ended ones break the line's gradient.
    visualMap: {type: 'piecewise', show: false, seriesIndex: 0, dimension: 1,
                pieces: [{gt: base, lte: base * 10, color: red}, {gt: 0, lte: base, color: green}]},
    series: [{name: '明沼综指', type: 'line', data: values, showSymbol: false, lineStyle: {width: 1.2},
              markLine: {silent: true, symbol: 'none', label: {show: false},
                         lineStyle: {color: label, type: 'dashed', width: 1}, data: [{yAxis: base}]}}]
  };
}
function drawTrend(s) {
  if (!trendBox || !trend) return;
  const empty = !s || !s.points.length;
  setText('trendDay', s && s.day ? s.day : '');
  document.getElementById('trendEmpty').hidden = !empty;
  if (empty) {
    trend.clear();
    document.body.dataset.trend = 'empty';
    return;
  }
  trend.setOption(trendOption(s), true);
  document.body.dataset.trend = 'drawn';
}
if (trendBox && window.echarts) {
  trend = echarts.init(trendBox, null, {renderer: 'canvas'});
  window.addEventListener('resize', () => trend.resize());
  drawTrend(INITIAL_TREND);
} else if (trendBox) {
  trendBox.className = 'missing';
  trendBox.textContent = chartMissing;
}
setInterval(refresh, POLL_MS);
)JS"_s;

// The stock script reads its code from the body's data-code attribute. The first request asks for
// DAYS daily bars and each later poll asks for 5, merged by date into the daily Map. The daily
// chart therefore keeps its full history while polls stay small. The chart redraws whichever tab
// is selected.
const QString stockScript = uR"JS(
const code = document.body.dataset.code;
const chartBox = document.getElementById('chart');
let chart = null;
let view = 'intraday';
let latest = null;
const daily = new Map();


function showQuote(q) {
  const d = q.lastFen - q.prevCloseFen;
  const c = dir(d);
  setText('last', yuan(q.lastFen), 'big ' + c);
  setText('change', (d > 0 ? '+' : '') + (d / 100).toFixed(2), c);
  setText('changePercent', signedPercent(d, q.prevCloseFen), c);
  setText('time', q.time);
  setText('state', q.suspended ? '停牌' : q.state);
  setText('open', yuan(q.openFen), dir(q.openFen ? q.openFen - q.prevCloseFen : 0));
  setText('high', yuan(q.highFen), dir(q.highFen ? q.highFen - q.prevCloseFen : 0));
  setText('low', yuan(q.lowFen), dir(q.lowFen ? q.lowFen - q.prevCloseFen : 0));
  setText('prevClose', yuan(q.prevCloseFen));
  setText('volume', String(Math.floor(q.volume / 100)));
  setText('amount', (Math.round(q.amountFen / 10000) / 100).toFixed(2));
  ['ask', 'bid'].forEach(side => q[side + 's'].forEach((level, i) => {
    setText(side + i + 'p', yuan(level.priceFen), dir(level.priceFen ? level.priceFen - q.prevCloseFen : 0));
    setText(side + i + 'v', level.volume > 0 ? String(Math.floor(level.volume / 100)) : '—');
  }));
}

function intradayOption(q) {
  const price = new Array(minutes.length).fill(null);
  const average = new Array(minutes.length).fill(null);
  const volume = new Array(minutes.length).fill(null);
  let before = 0;
  let spread = Math.max(1, Math.round(q.prevCloseFen / 100));
  for (const p of q.intraday) {
    const i = minutes.indexOf(p.time);
    if (i < 0) continue;
    price[i] = p.priceFen / 100;
    average[i] = p.volume > 0 ? +(p.amountFen / p.volume / 100).toFixed(3) : null;
    volume[i] = Math.floor((p.volume - before) / 100);
    before = p.volume;
    spread = Math.max(spread, Math.abs(p.priceFen - q.prevCloseFen));
  }
  const pc = q.prevCloseFen / 100;
  return {
    animation: false,
    grid: [{left: 48, right: 8, top: 8, bottom: '34%'}, {left: 48, right: 8, top: '70%', bottom: 18}],
    tooltip: {trigger: 'axis'},
    axisPointer: {link: [{xAxisIndex: 'all'}]},
    xAxis: [
      {type: 'category', data: minutes, boundaryGap: false, axisLabel: {show: false}, axisLine: axisStyle.axisLine},
      {type: 'category', data: minutes, gridIndex: 1, boundaryGap: false, axisLine: axisStyle.axisLine,
       axisLabel: {color: label, fontSize: 10, interval: i => i % 60 === 0}}],
    yAxis: [
      Object.assign({}, axisStyle, {type: 'value', min: (q.prevCloseFen - spread) / 100, max: (q.prevCloseFen + spread) / 100,
                    interval: spread / 200, axisLabel: {color: label, fontSize: 10, formatter: v => v.toFixed(2)}}),
      Object.assign({type: 'value', gridIndex: 1, splitNumber: 2}, axisStyle)],
    series: [
      {name: '价格', type: 'line', data: price, showSymbol: false, lineStyle: {color: '#e8e8e8', width: 1},
       markLine: {symbol: 'none', silent: true, label: {show: false}, lineStyle: {color: label, type: 'dashed'}, data: [{yAxis: pc}]}},
      {name: '均价', type: 'line', data: average, showSymbol: false, lineStyle: {color: '#fac83c', width: 1}},
      {name: '成交量(手)', type: 'bar', data: volume, xAxisIndex: 1, yAxisIndex: 1, itemStyle: {color: '#5b8def'}}]
  };
}

function dailyOption() {
  const bars = [...daily.values()].sort((a, b) => a.date < b.date ? -1 : 1);
  const dates = bars.map(b => b.date);
  return {
    animation: false,
    grid: [{left: 48, right: 8, top: 8, bottom: '34%'}, {left: 48, right: 8, top: '70%', bottom: 18}],
    tooltip: {trigger: 'axis'},
    axisPointer: {link: [{xAxisIndex: 'all'}]},
    dataZoom: [{type: 'inside', xAxisIndex: [0, 1], startValue: Math.max(0, bars.length - 90)}],
    xAxis: [
      {type: 'category', data: dates, axisLabel: {show: false}, axisLine: axisStyle.axisLine},
      {type: 'category', data: dates, gridIndex: 1, axisLine: axisStyle.axisLine, axisLabel: {color: label, fontSize: 10}}],
    yAxis: [Object.assign({type: 'value', scale: true}, axisStyle), Object.assign({type: 'value', gridIndex: 1, splitNumber: 2}, axisStyle)],
    series: [
      {name: '日K', type: 'candlestick', data: bars.map(b => [b.openFen / 100, b.closeFen / 100, b.lowFen / 100, b.highFen / 100]),
       itemStyle: {color: red, color0: green, borderColor: red, borderColor0: green}},
      {name: '成交量(手)', type: 'bar', xAxisIndex: 1, yAxisIndex: 1,
       data: bars.map(b => ({value: Math.floor(b.volume / 100), itemStyle: {color: b.closeFen >= b.openFen ? red : green}}))}]
  };
}

function draw() {
  if (!chart || !latest) return;
  chart.setOption(view === 'intraday' ? intradayOption(latest) : dailyOption(), true);
  document.body.dataset.drawn = view;
}

function show(which) {
  view = which;
  document.querySelectorAll('.tabs button').forEach(b => b.className = b.dataset.view === which ? 'on' : '');
  draw();
}

async function refresh(days) {
  try {
    const response = await fetch('/quote/api/' + code + '?days=' + days, {cache: 'no-store'});
    if (!response.ok) throw new Error(response.status);
    latest = await response.json();
    for (const bar of latest.daily) daily.set(bar.date, bar);
    showQuote(latest);
    setText('status', '');
    draw();
  } catch (e) {
    setText('status', '行情更新失败，稍后重试', 'muted');
  }
}

document.querySelectorAll('.tabs button').forEach(b => b.addEventListener('click', () => show(b.dataset.view)));
if (window.echarts) {
  chart = echarts.init(chartBox, null, {renderer: 'canvas'});
  window.addEventListener('resize', () => chart.resize());
} else {
  chartBox.className = 'missing';
  chartBox.textContent = chartMissing;
}
refresh(DAYS);
setInterval(() => refresh(5), POLL_MS);
)JS"_s;

} // namespace

QuotePages::QuotePages(World &world, const QString &webDir) : m_world(world), m_webDir(webDir) {}

// Builds three equally weighted indices: the composite over all members, and one each over quotes
// whose market is SH or SZ. Each member adds its last and previous price relative to its own
// anchor close, and each index averages its sums over its member count. The result order is
// composite, SH, SZ: compositeIntraday takes front() and the page ids follow positions.
std::vector<QuotePages::Index> QuotePages::indices(const std::vector<Quote> &quotes, const Universe &universe)
{
    struct Sum
    {
        QString name;
        QString exchange; // empty: every stock
        __int128 value = 0;
        __int128 previous = 0;
        int members = 0;
    };
    std::vector<Sum> sums = {{u"明沼综指"_s, QString()}, {u"沪市指数"_s, u"SH"_s}, {u"深市指数"_s, u"SZ"_s}};
    for (const Quote &quote : quotes) {
        const qint64 anchor = anchorClose(quote, universe);
        if (anchor <= 0) {
            continue;
        }
        for (Sum &sum : sums) {
            // An empty exchange matches every quote, so a member counts in the composite and in at
            // most one exchange index.
            if (sum.exchange.isEmpty() || sum.exchange == quote.market) {
                sum.value += relative(quote.lastFen, anchor);
                sum.previous += relative(quote.prevCloseFen, anchor);
                ++sum.members;
            }
        }
    }
    std::vector<Index> result;
    for (const Sum &sum : sums) {
        result.push_back(
            {sum.name, hundredths(sum.value, sum.members), hundredths(sum.previous, sum.members), sum.members});
    }
    return result;
}

bool QuotePages::handle(const HttpRequest &request, HttpResponse &response)
{
    const QString &path = request.path;
    // The chart library address lies outside /quote, so it is matched on its own before the prefix
    // test.
    const bool chartLibrary = path == chartPath;
    if (!chartLibrary && path != u"/quote"_s && !path.startsWith(base)) {
        return false;
    }
    // HEAD passes through as well; any other method gets a 405 page naming GET.
    if (request.method != u"GET"_s && request.method != u"HEAD"_s) {
        response.setHtml(H::document(u"不支持的请求"_s, H::notice(u"此页面不接受这种请求。"_s, true)), 405);
        response.headers.append({u"Allow"_s, u"GET"_s});
        return true;
    }
    if (chartLibrary) {
        // Compressed once and kept in memory, with validators for the browser's cache.
        if (!StaticAsset::forFile(chartLibraryFile(), u"text/javascript; charset=utf-8"_s)->serve(request, response)) {
            // Where it was looked for is the operator's business: the log has it, the page does not.
            response.setText(u"图表库不可用：服务器没有安装图表库。\n"_s, 404);
            response.logNote = u"no chart library at %1"_s.arg(chartLibraryFile());
        }
        return true;
    }
    // no-store is set before the redirect and before serve, which appends a cached page's headers
    // after it. The cache key is the path plus "?" plus the days parameter only, so a stock's
    // first load and its days=5 polls are separate entries, and other query parameters are
    // ignored.
    response.headers.append({u"Cache-Control"_s, u"no-store"_s});
    if (path == u"/quote"_s) {
        // "/quote" without a trailing slash is sent to the overview.
        response.redirect(base, 302);
        return true;
    }
    // Every viewer polls the same few addresses: each is computed once per market step.
    m_snapshot.serve(path + u'?' + request.query.value(u"days"_s), response,
                     [&](HttpResponse &page) { respond(path, request.query.value(u"days"_s), page); });
    return true;
}

void QuotePages::respond(const QString &path, const QString &daysText, HttpResponse &response) const
{
    // Only the exact base path is the overview page; everything longer names a stock or an API
    // resource.
    if (path == base) {
        response.setHtml(overviewPage());
        return;
    }

    const bool api = path.startsWith(apiBase);
    // The code is whatever follows the prefix; under the API the name "overview" is taken before
    // any stock lookup.
    const QString code = path.mid(api ? apiBase.size() : base.size());
    if (api && code == u"overview"_s) {
        response.status = 200;
        response.contentType = u"application/json; charset=utf-8"_s;
        response.body = QJsonDocument(overviewJson()).toJson(QJsonDocument::Compact).toStdString();
        return;
    }
    bool daysOk = false;
    // A missing or non-numeric days value uses DefaultDays, and a numeric one is clamped to
    // 0..MaxDays. For example, "-3" becomes 0 and returns no daily bars, while "abc" gives
    // DefaultDays.
    const int days = daysText.toInt(&daysOk);
    const std::optional<QJsonObject> stock = stockJson(code, daysOk ? std::clamp(days, 0, MaxDays) : DefaultDays);
    // The code comes from the address bar: shown escaped and cut short, never interpreted.
    const QString shown = code.size() > 24 ? code.left(24) + u"…"_s : code;
    const QString missing = u"没有这只股票："_s + shown;
    if (api) {
        // An unknown code under the API answers 404 with a JSON error object, which the stock
        // script treats as a failed update.
        response.status = stock ? 200 : 404;
        response.contentType = u"application/json; charset=utf-8"_s;
        const QJsonObject body = stock ? *stock : QJsonObject{{u"error"_s, missing}};
        response.body = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
        return;
    }
    if (!stock) {
        const QString body =
            u"<div class=\"bar\"><span class=\"title\">明沼行情</span><span class=\"spacer\"></span>"_s +
            H::link(base, u"行情首页"_s) + u"</div><div class=\"notice\"><p class=\"big\">"_s + H::escape(missing) +
            u"</p><p>股票代码是六位数字，例如 600000。请检查代码，或回到"_s + H::link(base, u"行情首页"_s) +
            u"查看全部行情。</p></div>\n"_s;
        response.setHtml(document(u"没有这只股票"_s, QString(), body, QString()), 404);
        return;
    }
    response.setHtml(stockPage(*stock));
}

// The clock is read once, so every field, the rankings and the intraday series describe the same
// moment.
QJsonObject QuotePages::overviewJson() const
{
    const QDateTime at = m_world.clock.now();
    const std::vector<Quote> all = m_world.market.quotes(at);
    std::vector<Quote> traded;
    int up = 0;
    int down = 0;
    qint64 amount = 0;
    for (const Quote &quote : all) {
        // Suspended, untraded or unpriced quotes stay out of the rankings and the breadth counts.
        // Flat is therefore traded minus up minus down, not all quotes.
        if (quote.suspended || quote.volume <= 0 || quote.prevCloseFen <= 0 || quote.lastFen <= 0) {
            continue;
        }
        traded.push_back(quote);
        up += quote.lastFen > quote.prevCloseFen ? 1 : 0;
        down += quote.lastFen < quote.prevCloseFen ? 1 : 0;
        amount += quote.amountFen;
    }
    QJsonArray indexArray;
    for (const Index &index : indices(all, m_world.market.universe())) {
        indexArray.append(QJsonObject{{u"name"_s, index.name},
                                      {u"value"_s, index.value},
                                      {u"previous"_s, index.previous},
                                      {u"members"_s, index.members}});
    }
    // Ties go to the lower code, so the lists are stable from one poll to the next.
    const QJsonArray gainers = firstRows(traded, [](const Quote &a, const Quote &b) {
        const int order = compareChange(a, b);
        return order != 0 ? order > 0 : a.code < b.code;
    });
    const QJsonArray losers = firstRows(traded, [](const Quote &a, const Quote &b) {
        const int order = compareChange(a, b);
        return order != 0 ? order < 0 : a.code < b.code;
    });
    // Ranks by turnover amount, highest first, again with ties broken by the lower code.
    const QJsonArray active = firstRows(traded, [](const Quote &a, const Quote &b) {
        return a.amountFen != b.amountFen ? a.amountFen > b.amountFen : a.code < b.code;
    });
    // With no quotes at all, the state reads 无行情 whatever the clock's phase.
    return {{u"time"_s, Formatting::chinaTime(at)},
            {u"state"_s, all.empty() ? u"无行情"_s : stateText(at)},
            {u"indices"_s, indexArray},
            {u"intraday"_s, compositeIntraday(at, all)},
            {u"up"_s, up},
            {u"down"_s, down},
            {u"flat"_s, qsizetype(traded.size()) - up - down},
            {u"amountFen"_s, amount},
            {u"gainers"_s, gainers},
            {u"losers"_s, losers},
            {u"active"_s, active}};
}

// Returns the composite's day, previous value and one point per begun minute. The finished minutes
// come from a per-day cache shared through m_seriesMutex, and the running minute uses the live
// composite value. Before the open it shows the previous session as it closed.
QJsonObject QuotePages::compositeIntraday(const QDateTime &at, const std::vector<Quote> &current) const
{
    SessionTime::Position position = SessionTime::locate(at);
    QDateTime moment = at;
    std::vector<Quote> earlier;
    const std::vector<Quote> *quotes = &current;
    // Before the open nothing has a minute today, so the series switches to the quotes and clock
    // position at the previous session's price time.
    if (position.isValid() && position.phase == SessionTime::Phase::PreOpen) {
        // Nothing has traded yet today: the previous session, as it closed.
        moment = SessionTime::priceTime(position);
        earlier = m_world.market.quotes(moment);
        quotes = &earlier;
        // Located again so day, phase and minute describe that earlier moment rather than the
        // pre-open one.
        position = SessionTime::locate(moment);
    }
    QJsonObject json{{u"day"_s, position.isValid() ? position.day.toString(Qt::ISODate) : QString()},
                     {u"previous"_s, 0},
                     {u"points"_s, QJsonArray()}};
    const Universe &universe = m_world.market.universe();
    struct Member
    {
        const Quote *quote;
        qint64 anchor;
    };
    std::vector<Member> members;
    for (const Quote &quote : *quotes) {
        if (const qint64 anchor = anchorClose(quote, universe); anchor > 0) {
            members.push_back({&quote, anchor});
        }
    }
    // No session or no members leaves previous 0 and no points, which the script draws as its
    // empty notice.
    if (!position.isValid() || members.empty()) {
        return json;
    }
    const Index composite = indices(*quotes, universe).front();
    json.insert(u"previous"_s, composite.previous);

    // Minutes that have begun: during the session the running one is the last; at lunch and after the
    // close every minute so far has finished and the last one ended at the current price.
    const int count = position.phase == SessionTime::Phase::Open ? position.minute + 1 : position.minute;
    // With the market Open at minute m, count is m+1 and m minutes are finished; in other phases
    // count is the minute itself. The last point is always the current composite value, so only
    // count−1 minutes need the cached series.
    const size_t finished = size_t(std::max(0, count - 1));
    std::vector<qint64> values;
    {
        std::lock_guard lock(m_seriesMutex);
        // The series is rebuilt from every member's intraday points only when the day changes or
        // more minutes have finished than are cached. Otherwise the cached prefix is reused, which
        // spares one intraday lookup per member on each poll.
        if (m_seriesDay != position.day || m_seriesMinutes.size() < finished) {
            std::vector<__int128> sums(finished, 0);
            for (const Member &member : members) {
                const std::vector<IntradayPoint> points = m_world.market.intraday(member.quote->code, moment);
                for (size_t minute = 0; minute < finished; ++minute) {
                    // A suspended stock has no minutes and counts at its previous close, as in the index.
                    const qint64 price = minute < points.size() ? points[minute].priceFen : member.quote->lastFen;
                    sums[minute] += relative(price, member.anchor);
                }
            }
            m_seriesDay = position.day;
            m_seriesMinutes.clear();
            for (const __int128 sum : sums) {
                m_seriesMinutes.push_back(hundredths(sum, qsizetype(members.size())));
            }
        }
        values.assign(m_seriesMinutes.begin(), m_seriesMinutes.begin() + qsizetype(finished));
    }
    // When no minute has begun, no live point is added and the series stays empty.
    if (count > 0) {
        values.push_back(composite.value);
    }
    QJsonArray points;
    for (size_t minute = 0; minute < values.size(); ++minute) {
        // Labels come from the session's minute index in China time as HH:mm. These must equal the
        // script's minuteAxis labels, because the chart places each point by category name.
        const QString time =
            MarketClock::toChinaTime(SessionTime::moment(position.day, int(minute))).toString(u"HH:mm"_s);
        points.append(QJsonObject{{u"time"_s, time}, {u"value"_s, values[minute]}});
    }
    json.insert(u"points"_s, points);
    return json;
}

std::optional<QJsonObject> QuotePages::stockJson(const QString &code, int days) const
{
    // Static so the pattern is compiled once; anything other than exactly six digits is rejected
    // before the universe lookup.
    static const QRegularExpression sixDigits(u"^[0-9]{6}$"_s);
    const Stock *stock = sixDigits.match(code).hasMatch() ? m_world.market.universe().find(code) : nullptr;
    if (!stock) {
        return std::nullopt;
    }
    const QDateTime at = m_world.clock.now();
    // A known stock can lack a quote at this moment; then the zeroed Quote fills the fields,
    // available is false and the state reads 无行情.
    const std::optional<Quote> quote = m_world.market.quote(code, at);
    QJsonObject json{{u"code"_s, stock->code},
                     {u"name"_s, stock->name},
                     {u"market"_s, stock->exchange},
                     {u"time"_s, Formatting::chinaTime(at)},
                     {u"available"_s, quote.has_value()}};
    const Quote q = quote.value_or(Quote{});
    json.insert(u"state"_s, quote ? stateText(at) : u"无行情"_s);
    json.insert(u"suspended"_s, q.suspended);
    json.insert(u"limitUp"_s, q.limitUp);
    json.insert(u"limitDown"_s, q.limitDown);
    json.insert(u"prevCloseFen"_s, q.prevCloseFen);
    json.insert(u"openFen"_s, q.openFen);
    json.insert(u"highFen"_s, q.highFen);
    json.insert(u"lowFen"_s, q.lowFen);
    json.insert(u"lastFen"_s, q.lastFen);
    json.insert(u"volume"_s, q.volume);
    json.insert(u"amountFen"_s, q.amountFen);
    json.insert(u"limitUpFen"_s, q.limitUpFen);
    json.insert(u"limitDownFen"_s, q.limitDownFen);
    json.insert(u"bids"_s, book(q.bidPriceFen, q.bidVolume));
    json.insert(u"asks"_s, book(q.askPriceFen, q.askVolume));

    QJsonArray minutes;
    for (const IntradayPoint &point : m_world.market.intraday(code, at)) {
        minutes.append(QJsonObject{{u"time"_s, MarketClock::toChinaTime(point.time).toString(u"HH:mm"_s)},
                                   {u"priceFen"_s, point.priceFen},
                                   {u"volume"_s, point.volume},
                                   {u"amountFen"_s, point.amountFen}});
    }
    json.insert(u"intraday"_s, minutes);

    QJsonArray bars;
    // Daily bars come only with a quote and a positive days; days=0 yields an empty array, which
    // the stock script merges without change.
    if (quote && days > 0) {
        const SessionTime::Position position = SessionTime::locate(at);
        for (const DailyBar &bar : m_world.market.dailyBars(code, position.day, days, at)) {
            bars.append(QJsonObject{{u"date"_s, bar.date.toString(Qt::ISODate)},
                                    {u"openFen"_s, bar.openFen},
                                    {u"highFen"_s, bar.highFen},
                                    {u"lowFen"_s, bar.lowFen},
                                    {u"closeFen"_s, bar.closeFen},
                                    {u"volume"_s, bar.volume},
                                    {u"amountFen"_s, bar.amountFen}});
        }
    }
    json.insert(u"daily"_s, bars);
    return json;
}

// The page is rendered from overviewJson, so its first paint shows exactly what the first poll
// would return.
QString QuotePages::overviewPage() const
{
    const QJsonObject o = overviewJson();
    const QJsonObject trend = o.value(u"intraday"_s).toObject();
    QString indexBoxes;
    const QJsonArray indexArray = o.value(u"indices"_s).toArray();
    for (qsizetype i = 0; i < indexArray.size(); ++i) {
        indexBoxes += indexBox(indexArray[i].toObject(), int(i));
    }
    // Same wording the script writes into #breadth on each poll.
    const QString breadth = u"涨%1 跌%2 平%3"_s.arg(o.value(u"up"_s).toInteger())
                                .arg(o.value(u"down"_s).toInteger())
                                .arg(o.value(u"flat"_s).toInteger());
    const QString body =
        u"<div class=\"bar\"><span class=\"title\">明沼行情 · 市场概览</span>"_s +
        span(u"time"_s, u"muted"_s, o.value(u"time"_s).toString()) +
        span(u"state"_s, QString(), o.value(u"state"_s).toString()) + span(u"breadth"_s, u"muted"_s, breadth) +
        u"<span class=\"spacer\"></span>"_s + span(u"status"_s, u"muted"_s, QString()) + u"</div>\n"_s +
        u"<div class=\"indices\">"_s + indexBoxes + u"</div>\n<div class=\"overview\">"_s + trendBox(trend) +
        u"<div class=\"lists\">"_s + rankingTable(u"gainers"_s, u"涨幅榜"_s, o.value(u"gainers"_s).toArray(), false) +
        rankingTable(u"losers"_s, u"跌幅榜"_s, o.value(u"losers"_s).toArray(), false) +
        rankingTable(u"active"_s, u"成交额榜"_s, o.value(u"active"_s).toArray(), true) +
        u"</div></div>\n<script src=\""_s + chartPath + u"\"></script>\n"_s;
    // The series is numbers and times only; "</" is still kept out of the script element.
    const QString initialTrend =
        QString::fromUtf8(QJsonDocument(trend).toJson(QJsonDocument::Compact)).replace(u"</"_s, u"<\\/"_s);
    // The placeholders are replaced textually; the trend JSON has "</" escaped so it cannot close
    // the script element.
    const QString script = commonScript + QString(overviewScript)
                                              .replace(u"POLL_MS"_s, QString::number(pollMs))
                                              .replace(u"INITIAL_TREND"_s, initialTrend);
    return document(u"市场概览"_s, QString(), body, script);
}

QString QuotePages::stockPage(const QJsonObject &s) const
{
    const qint64 previous = fen(s, u"prevCloseFen"_s);
    const qint64 last = fen(s, u"lastFen"_s);
    const qint64 change = last - previous;
    const QString cls = direction(change);
    // A zero price (no open, high, low or level yet) is classed flat rather than down.
    auto priceClass = [&](qint64 price) -> QString { return direction(price > 0 ? price - previous : 0); };
    const QString code = s.value(u"code"_s).toString();
    const QString name = s.value(u"name"_s).toString();

    const QString stateLine = s.value(u"suspended"_s).toBool() ? u"停牌"_s : s.value(u"state"_s).toString();
    QString header = u"<div class=\"bar\"><span class=\"title\">"_s + H::escape(name) + u"</span><span>"_s +
                     H::escape(code) + u"</span>"_s + span(u"last"_s, u"big "_s + cls, yuan(last)) +
                     span(u"change"_s, cls, signedYuan(change)) +
                     span(u"changePercent"_s, cls, signedPercent(change, previous)) +
                     span(u"time"_s, u"muted"_s, s.value(u"time"_s).toString()) +
                     span(u"state"_s, QString(), stateLine) + span(u"status"_s, u"muted"_s, QString()) +
                     u"<span class=\"spacer\"></span>"_s + H::link(base, u"行情首页"_s) + u"</div>\n"_s;
    // Volume divided by 100 gives lots, truncated like the script's Math.floor. The amount uses
    // the same half-up 万 rounding as the ranking column.
    header += u"<div class=\"bar muted\">今开 "_s +
              span(u"open"_s, priceClass(fen(s, u"openFen"_s)), yuan(fen(s, u"openFen"_s))) + u" 最高 "_s +
              span(u"high"_s, priceClass(fen(s, u"highFen"_s)), yuan(fen(s, u"highFen"_s))) + u" 最低 "_s +
              span(u"low"_s, priceClass(fen(s, u"lowFen"_s)), yuan(fen(s, u"lowFen"_s))) + u" 昨收 "_s +
              span(u"prevClose"_s, QString(), yuan(previous)) + u" 成交量(手) "_s +
              span(u"volume"_s, QString(), QString::number(fen(s, u"volume"_s) / 100)) + u" 成交额(万) "_s +
              span(u"amount"_s, QString(), Formatting::fenText((fen(s, u"amountFen"_s) + 5'000) / 10'000)) +
              u"</div>\n"_s;

    const QStringList levelNames = {u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s};
    // A level missing from the array reads as price and volume 0, shown as dashes.
    auto level = [&](const QString &side, const QString &word, int i) -> QString {
        const QJsonObject entry = s.value(side + u"s"_s).toArray().at(i).toObject();
        const qint64 price = fen(entry, u"priceFen"_s);
        const qint64 volume = fen(entry, u"volume"_s);
        const QString id = side + QString::number(i);
        return u"<tr class=\""_s + side + u"\"><td class=\"muted\">"_s + word + levelNames[i] + u"</td><td>"_s +
               span(id + u"p"_s, priceClass(price), yuan(price)) + u"</td><td>"_s +
               span(id + u"v"_s, QString(), volume > 0 ? QString::number(volume / 100) : u"—"_s) + u"</td></tr>"_s;
    };
    QString bookRows;
    // Asks run from level five down to level one above the bids from one to five, so the two best
    // prices meet in the middle. The tr.bid rule draws the line between them.
    for (int i = 4; i >= 0; --i) {
        bookRows += level(u"ask"_s, u"卖"_s, i);
    }
    for (int i = 0; i < 5; ++i) {
        bookRows += level(u"bid"_s, u"买"_s, i);
    }
    // Shown when the stock is known but the current date has no simulated quote.
    const QString notice =
        s.value(u"available"_s).toBool() ? QString() : u"<p class=\"muted\">暂无行情：这个日期没有模拟行情。</p>"_s;
    const QString body =
        header +
        u"<div class=\"stock\"><div class=\"book\"><table id=\"book\"><thead><tr><th>五档</th><th>价格</th>"_s
        u"<th>数量(手)</th></tr></thead><tbody>"_s +
        bookRows + u"</tbody></table>"_s + notice +
        u"</div><div class=\"chartbox\"><div class=\"tabs\"><button class=\"on\" data-view=\"intraday\">分时</button>"_s
        u"<button data-view=\"daily\">日K</button></div><div id=\"chart\">"_s
        u"<noscript>图表需要浏览器脚本。</noscript></div></div></div>\n"_s
        u"<script src=\""_s +
        chartPath + u"\"></script>\n"_s;
    // DAYS becomes DefaultDays, the depth of the first request; later polls ask for 5 days.
    const QString script = commonScript + QString(stockScript)
                                              .replace(u"POLL_MS"_s, QString::number(pollMs))
                                              .replace(u"DAYS"_s, QString::number(DefaultDays));
    // The escaped code becomes the body's data-code attribute, from which the script builds its
    // API address.
    return document(name + u" "_s + code, u" data-code=\""_s + H::escape(code) + u"\""_s, body, script);
}

QString QuotePages::chartLibraryFile() const
{
    // The library is looked for under the web directory's node_modules, not under the served path.
    return QDir(m_webDir).filePath(u"node_modules/echarts/dist/echarts.min.js"_s);
}

} // namespace sim
