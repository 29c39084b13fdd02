// Orders, pre-orders, short positions, holdings and the transaction log of one account.
#include "DataSetBuilder.h"
#include "Fees.h"
#include "Formatting.h"
#include "ServiceErrors.h"
#include "SimService.h"
#include "TradeLog.h"
#include "TradingEngine.h"

using namespace NS_service;
using namespace Qt::StringLiterals;

namespace sim {

namespace {

/// A cancel reason lands in the transaction log's result column (the client sends "用户撤单"): longer text is
/// cut to this, and line breaks become spaces.
constexpr qsizetype MaxCancelReasonLength = 40;

// The account type text alone decides the isvipcount flag. The match ignores case.
bool isVipType(const QString &type)
{
    return type.compare(u"VIP账户"_s, Qt::CaseInsensitive) == 0;
}

/// Per-share price of a cost in fen, three decimals.
QString perShare(qint64 costFen, qint64 quantity)
{
    // A zero quantity returns 0.000 instead of dividing by zero.
    if (quantity == 0) {
        return u"0.000"_s;
    }
    // Fen become yuan, then are split over the shares. For example, a cost of 123456 fen over 1000
    // shares gives 1.23456, shown as 1.235.
    return QString::number(double(costFen) / 100.0 / double(quantity), 'f', 3);
}

} // namespace

// The caller travels with userID to the engine. The meaning of the returned Int is set there.
Int SimService::Buy_Check(const String &userID, const String &label)
{
    return TradingEngine(m_world).buyCheck(m_caller, userID, label);
}

Int SimService::MaiKong_Check(const String &userID, const String &label)
{
    return TradingEngine(m_world).shortCheck(m_caller, userID, label);
}

// Only the stock code, count and user id are used; the other wire parameters are ignored. The
// count is passed on as unparsed text.
Boolean SimService::DOBuyNow_vip(const String &stockcode, const String &, const String &, const String &buycount,
                                 const String &userid, const String &, const String &, const String &, const String &,
                                 const String &)
{
    return TradingEngine(m_world).buyNow(m_caller, userid, stockcode, buycount);
}

Boolean SimService::DOSellNow(const String &stockcode, const String &, const String &, const String &sellcount,
                              const String &userid, const String &, const String &, const String &, const String &)
{
    return TradingEngine(m_world).sellNow(m_caller, userid, stockcode, sellcount);
}

// The price and count arrive as text and go to the engine unparsed.
Boolean SimService::DOBuyPre(const String &stockcode, const String &, const String &buyprince, const String &buycount,
                             const String &userid, const String &, const String &)
{
    return TradingEngine(m_world).buyPre(m_caller, userid, stockcode, buyprince, buycount);
}

Boolean SimService::DOSellPre(const String &stockcode, const String &, const String &sellprince,
                              const String &sellcount, const String &userid, const String &, const String &)
{
    return TradingEngine(m_world).sellPre(m_caller, userid, stockcode, sellprince, sellcount);
}

Boolean SimService::DOCheDan(const String &, const String &, const String &, const String &, const String &userID,
                             const String &SourceID, const String &, const String &jieGuo)
{
    // simplified() collapses line breaks and runs of whitespace to single spaces and trims the
    // ends. The cut comes after that, so a 50-character reason keeps its first 40 characters.
    return TradingEngine(m_world).cancel(m_caller, userID, SourceID, jieGuo.simplified().left(MaxCancelReasonLength));
}

Boolean SimService::MaiDan_IsWaitForDone(const String &SourceID)
{
    return TradingEngine(m_world).isWaiting(m_caller, SourceID);
}

Boolean SimService::DOmaikong(const String &stockcode, const String &, const String &sellprince,
                              const String &sellcount, const String &userid, const String &, const String &)
{
    return TradingEngine(m_world).shortSell(m_caller, userid, stockcode, sellprince, sellcount);
}

// Unlike the other trading calls, the user id, count and source id arrive as Int here.
Boolean SimService::DOmaikong_pingcang(const String &, const String &, const String &buyprince, const Int &buycount,
                                       const Int &userid, const String &, const Int &, const Int &sourceID,
                                       const String &)
{
    return TradingEngine(m_world).closeShort(m_caller, userid, sourceID, buyprince, buycount);
}

// Lists the account's waiting orders in id order. The account lookup, the ownership check and the
// query all run in one read transaction, so they see the same data.
ArrayOfCheDanInfo SimService::MaiDan_getlist(const String &userID)
{
    TradingEngine engine(m_world);
    return m_world.db.read([&](Transaction &tx) {
        const qint64 account = engine.accountOf(tx, userID);
        engine.requireOwner(tx, account, m_caller);
        Statement rows = tx.prepare("SELECT o.code, o.name, o.frozen, o.quantity, o.side, o.id, o.price, a.type "
                                    "FROM orders o JOIN accounts a ON a.id = o.account_id "
                                    "WHERE o.account_id = ? AND o.status = 'waiting' ORDER BY o.id");
        rows.bindAll(account);
        ArrayOfCheDanInfo list;
        while (rows.step()) {
            // Any side value other than buy is treated as a sell.
            const bool buy = rows.text(4) == u"buy"_s;
            CheDanInfo order;
            order.label = rows.text(0);
            order.name = rows.text(1);
            order.dongJieZiJin = TXSDecimal(Formatting::fenText(rows.int64(2)));
            // xs:int on the wire: a count past it goes as the largest int (int32() saturates), never wrapped.
            order.guPiaoCount = rows.int32(3);
            // The account id is narrowed to qint32 for the wire.
            order.userID = qint32(account);
            order.loginName = m_caller.name;
            order.leibie = buy ? u"埋买"_s : u"埋卖"_s;
            order.SourceID = rows.int32(5);
            // The stored price fills the field for the order's side, and the other price field
            // shows 0.
            order.preBuyPrice = TXSDecimal(Formatting::fenText(buy ? rows.int64(6) : 0));
            order.preSellPrice = TXSDecimal(Formatting::fenText(buy ? 0 : rows.int64(6)));
            order.isvipcount = isVipType(rows.text(7)) ? 1 : 0;
            list.append(order);
        }
        return list;
    });
}

// Lists open short positions in the same CheDanInfo shape as waiting orders, in id order, after
// the same lookup and ownership check.
ArrayOfCheDanInfo SimService::MaiKong_getList(const String &userID)
{
    TradingEngine engine(m_world);
    return m_world.db.read([&](Transaction &tx) {
        const qint64 account = engine.accountOf(tx, userID);
        engine.requireOwner(tx, account, m_caller);
        Statement rows = tx.prepare("SELECT s.code, s.name, s.frozen, s.quantity, s.id, s.price, a.type "
                                    "FROM shorts s JOIN accounts a ON a.id = s.account_id "
                                    "WHERE s.account_id = ? AND s.status = 'open' ORDER BY s.id");
        rows.bindAll(account);
        ArrayOfCheDanInfo list;
        while (rows.step()) {
            CheDanInfo position;
            position.label = rows.text(0);
            position.name = rows.text(1);
            position.dongJieZiJin = TXSDecimal(Formatting::fenText(rows.int64(2)));
            position.guPiaoCount = rows.int32(3); // saturates, as above
            position.userID = qint32(account);
            position.loginName = m_caller.name;
            position.leibie = u"卖空"_s;
            position.SourceID = rows.int32(4);
            // A short has no buy price yet, so only its sale price is filled in.
            position.preBuyPrice = TXSDecimal(u"0.00"_s);
            position.preSellPrice = TXSDecimal(Formatting::fenText(rows.int64(5)));
            position.isvipcount = isVipType(rows.text(6)) ? 1 : 0;
            list.append(position);
        }
        return list;
    });
}

// Looks up one named figure of the account after the ownership check. Money figures are in fen
// until the last step.
String SimService::getAccountValueByFieldName(const String &id, const String &fieldName, const String &fieldType)
{
    TradingEngine engine(m_world);
    return m_world.db.read([&](Transaction &tx) {
        const qint64 account = engine.accountOf(tx, id);
        engine.requireOwner(tx, account, m_caller);
        Statement row = tx.prepare("SELECT cash, frozen, name, type FROM accounts WHERE id = ?");
        row.bindAll(account);
        row.step();
        const QString field = fieldName.trimmed();
        std::optional<qint64> fen;
        // Both field names return the cash column; frozen funds are reported apart.
        if (field == u"现金余额"_s || field == u"可用资金"_s) {
            fen = row.int64(0);
        } else if (field == u"冻结资金"_s) {
            fen = row.int64(1);
        } else if (field == u"股票市值"_s) {
            // Stock value is the first member of the pair that positionValuesFen returns, valued
            // at the clock's current time.
            fen = engine.positionValuesFen(tx, account, m_world.clock.now()).first;
        } else if (field == u"总资产"_s) {
            fen = engine.totalAssetsFen(tx, account, m_world.clock.now());
        } else if (field == u"账户名称"_s) {
            // Text fields return at once, so fieldType has no effect on them.
            return row.text(2);
        } else if (field == u"账户类型"_s) {
            return row.text(3);
        } else {
            // An unknown field name raises a Sender fault that quotes the name as given.
            throw ServiceFault(u"没有这个字段：%1"_s.arg(fieldName), u"soap:Sender"_s);
        }
        // A fieldType of int, in any case, gives whole yuan by integer division: 12345 fen gives
        // 123. Any other fieldType gives the full fenText.
        return fieldType.trimmed().compare(u"int"_s, Qt::CaseInsensitive) == 0 ? QString::number(*fen / 100)
                                                                               : Formatting::fenText(*fen);
    });
}

ArrayOfChiGu_forSellInfo SimService::ChiGu_getChiGuInfoLst_forSell(const String &userID)
{
    TradingEngine engine(m_world);
    // Settling runs before the read transaction opens, so the sellable counts read below already
    // reflect the closed day.
    engine.settleDueDays(); // what can be sold changes when a day has closed
    const ServerConfig &config = m_world.config;
    return m_world.db.read([&](Transaction &tx) {
        const qint64 account = engine.accountOf(tx, userID);
        engine.requireOwner(tx, account, m_caller);
        // Sellable means held shares minus shares bought today minus frozen shares. Holdings with
        // zero quantity are left out.
        Statement rows = tx.prepare("SELECT id, code, name, quantity - bought_today - frozen, cost, quantity "
                                    "FROM holdings WHERE account_id = ? AND quantity > 0 ORDER BY id");
        rows.bindAll(account);
        ArrayOfChiGu_forSellInfo list;
        while (rows.step()) {
            ChiGu_forSellInfo holding;
            holding.SourceID = rows.int32(0);
            holding.label = rows.text(1);
            holding.name = rows.text(2);
            // xs:int on the wire: at most the largest int is offered for sale, never a wrapped figure.
            holding.num_CanSell = rows.int32(3);
            const qint64 cost = rows.int64(4);
            const qint64 quantity = rows.int64(5);
            // The cost price spreads the total cost over all held shares, not just the sellable
            // ones.
            holding.chengbenJG = TXSDecimal(perShare(cost, quantity));
            holding.baobenJG = TXSDecimal(
                Fees::breakEvenPrice(cost, quantity, {config.sellCommission, config.sellTax, config.transferFee}));
            list.append(holding);
        }
        return list;
    });
}

ArrayOfChiGu_forYingKuiInfo SimService::ChiGu_getChiGuInfoLst_forYingKui(const String &userID)
{
    // This call already settles due days and checks ownership. The stop prices are then read in a
    // second, separate transaction.
    const ArrayOfChiGu_forSellInfo holdings = ChiGu_getChiGuInfoLst_forSell(userID);
    TradingEngine engine(m_world);
    return m_world.db.read([&](Transaction &tx) {
        const qint64 account = engine.accountOf(tx, userID);
        Statement type = tx.prepare("SELECT type FROM accounts WHERE id = ?");
        type.bindAll(account);
        type.step();
        const int vip = isVipType(type.text(0)) ? 1 : 0;
        ArrayOfChiGu_forYingKuiInfo list;
        for (const ChiGu_forSellInfo &holding : holdings) {
            // prepare caches by the literal's address, so this loop reuses a single statement.
            Statement row = tx.prepare("SELECT quantity, stop_profit, stop_loss FROM holdings WHERE id = ?");
            row.bindAll(qint64(holding.SourceID));
            // A holding that disappeared between the two transactions is skipped.
            if (!row.step()) {
                continue;
            }
            ChiGu_forYingKuiInfo info;
            info.userID = qint32(account);
            info.isvipcount = vip;
            info.loginName = m_caller.name;
            info.num_left = row.int32(0); // xs:int on the wire: saturates
            info.zhiyingJG = TXSDecimal(Formatting::fenText(row.int64(1)));
            info.zhisunJG = TXSDecimal(Formatting::fenText(row.int64(2)));
            info.sellInfo = holding;
            list.append(info);
        }
        return list;
    });
}

Boolean SimService::ChiGu_setYingKuiJG(const Decimal &zhiYingJG, const Decimal &zhiSunJG, const Int &SourceID)
{
    // Both prices are passed as their decimal text.
    return TradingEngine(m_world).setTargets(m_caller, SourceID, zhiYingJG.text(), zhiSunJG.text());
}

// Lists holdings and open shorts together with profit figures. Unlike the other account calls, it
// checks requireReadable rather than requireOwner.
ArrayOfChiGu_forAcoutInformationInfo4BCB SimService::ChiGU_query_DataSet4BCB(const String &userID)
{
    TradingEngine engine(m_world);
    engine.settleDueDays(); // what can be sold changes when a day has closed
    const ServerConfig &config = m_world.config;
    const QDateTime now = m_world.clock.now();
    return m_world.db.read([&](Transaction &tx) {
        const qint64 account = engine.accountOf(tx, userID);
        engine.requireReadable(tx, account, m_caller);
        ArrayOfChiGu_forAcoutInformationInfo4BCB list;
        auto addRow = [&](const QString &code, const QString &name, qint64 quantity, qint64 sellable, qint64 firstPrice,
                          qint64 cost, qint64 stopProfit, qint64 stopLoss) {
            // Every row is priced at the same instant, fixed before the transaction. A stock with
            // no quote is valued at 0.
            const std::optional<Quote> quote = m_world.market.quote(code, now);
            const qint64 last = quote ? quote->lastFen : 0;
            ChiGu_forAcoutInformationInfo4BCB row;
            row.label = code;
            row.name = name;
            row.shengyushuliang = QString::number(quantity);
            row.kemaishuliang = QString::number(sellable);
            row.chengjiaojia = Formatting::fenText(firstPrice);
            // The absolute quantity is used so a short also gets a positive per-share price.
            row.chengbenjia = perShare(cost, quantity < 0 ? -quantity : quantity);
            const bool isShort = quantity < 0;
            // Closing a short means buying it back, so buy-side fees apply. A long position is
            // closed by selling, so sell-side fees apply.
            const qint64 fees =
                isShort ? Fees::of(last * -quantity, {config.buyCommission, config.buyTax, config.transferFee})
                        : Fees::of(last * quantity, {config.sellCommission, config.sellTax, config.transferFee});
            // A long position is worth its sale after fees; a short one costs its buy-back with fees.
            const qint64 value = isShort ? -(last * -quantity + fees) : last * quantity - fees;
            // For a short, cost holds the sale proceeds and value is the negative buy-back cost.
            // So 10000 fen of proceeds against a 9000 fen buy-back gives a profit of 1000. For a
            // long position, a value of 12000 against a cost of 10000 gives 2000.
            const qint64 profit = isShort ? cost + value : value - cost;
            // A short's break-even is its proceeds per share, with no fees.
            row.baobenjia = isShort ? perShare(cost, -quantity)
                                    : Fees::breakEvenPrice(cost, quantity,
                                                           {config.sellCommission, config.sellTax, config.transferFee});
            row.xianjia = Formatting::fenText(last);
            row.zhiyingjia = Formatting::fenText(stopProfit);
            row.zhisunjia = Formatting::fenText(stopLoss);
            // The bonus share, dividend and rights fields are always zero.
            row.songgushu = u"0"_s;
            row.fenhongjine = u"0.00"_s;
            row.peigushu = u"0"_s;
            row.yinkui = Formatting::fenText(profit);
            // Profit is shown as a percent of cost: 2000 on 10000 gives 20.00. A zero cost gives
            // 0.00 rather than dividing by zero.
            row.yinkuibili = cost == 0 ? u"0.00"_s : QString::number(double(profit) * 100.0 / double(cost), 'f', 2);
            list.append(row);
        };
        struct Row
        {
            QString code, name;
            qint64 quantity, sellable, firstPrice, cost, stopProfit, stopLoss;
        };
        // Holdings are listed first, then shorts, each group in id order.
        std::vector<Row> rows;
        Statement holdings = tx.prepare("SELECT code, name, quantity, quantity - bought_today - frozen, first_price, "
                                        "cost, stop_profit, stop_loss FROM holdings WHERE account_id = ? ORDER BY id");
        holdings.bindAll(account);
        while (holdings.step()) {
            rows.push_back({holdings.text(0), holdings.text(1), holdings.int64(2), holdings.int64(3), holdings.int64(4),
                            holdings.int64(5), holdings.int64(6), holdings.int64(7)});
        }
        // Short positions appear with a negative quantity and the sale's net proceeds as their cost.
        Statement shorts = tx.prepare("SELECT code, name, quantity, price, proceeds FROM shorts "
                                      "WHERE account_id = ? AND status = 'open' ORDER BY id");
        shorts.bindAll(account);
        while (shorts.step()) {
            rows.push_back(
                {shorts.text(0), shorts.text(1), -shorts.int64(2), 0, shorts.int64(3), shorts.int64(4), 0, 0});
        }
        for (const Row &row : rows) {
            addRow(row.code, row.name, row.quantity, row.sellable, row.firstPrice, row.cost, row.stopProfit,
                   row.stopLoss);
        }
        return list;
    });
}

ArrayOfJiaoYiLiuShuiInfo4BCB SimService::JiaoYiLiuShui_query_DataSet4BCB(const String &userID, const Boolean &OnlyTOP30)
{
    TradingEngine engine(m_world);
    return m_world.db.read([&](Transaction &tx) {
        const qint64 account = engine.accountOf(tx, userID);
        engine.requireReadable(tx, account, m_caller);
        TradeLog::Filter filter;
        filter.accountId = account;
        filter.limit = OnlyTOP30 ? 30 : -1;
        return TradeLog::rows(tx, filter);
    });
}

ArrayOfJiaoYiLiuShuiInfo4BCB SimService::JiaoYiLiuShui_query_DataSetWithDate4BCB(const String &userID, const String &d0,
                                                                                 const String &d1)
{
    TradingEngine engine(m_world);
    // Both dates are parsed before any transaction opens. If either is invalid, a Sender fault
    // quotes both texts.
    const QDateTime from = TradeLog::dayStart(d0);
    const QDateTime to = TradeLog::dayStart(d1);
    if (!from.isValid() || !to.isValid()) {
        throw ServiceFault(u"日期错误：%1 %2"_s.arg(d0, d1), u"soap:Sender"_s);
    }
    return m_world.db.read([&](Transaction &tx) {
        const qint64 account = engine.accountOf(tx, userID);
        engine.requireReadable(tx, account, m_caller);
        TradeLog::Filter filter;
        filter.accountId = account;
        filter.from = from;
        // The end moves to the start of the day after d1, so d1 is included in full.
        filter.to = to.addDays(1);
        return TradeLog::rows(tx, filter);
    });
}

// The data-set forms carry the same rows as the record forms.

std::optional<JiaoYiLiuShui_query_DataSetResult> SimService::JiaoYiLiuShui_query_DataSet(const String &userID,
                                                                                         const Boolean &OnlyTOP30)
{
    // The record rows are wrapped into the data-set form, so every call returns a value.
    return JiaoYiLiuShui_query_DataSetResult{
        DataSetBuilder::fromRecords(JiaoYiLiuShui_query_DataSet4BCB(userID, OnlyTOP30))};
}

std::optional<JiaoYiLiuShui_query_DataSetWithDateResult>
SimService::JiaoYiLiuShui_query_DataSetWithDate(const String &userID, const String &d0, const String &d1)
{
    return JiaoYiLiuShui_query_DataSetWithDateResult{
        DataSetBuilder::fromRecords(JiaoYiLiuShui_query_DataSetWithDate4BCB(userID, d0, d1))};
}

std::optional<ChiGU_query_DataSetResult> SimService::ChiGU_query_DataSet(const String &userID)
{
    return ChiGU_query_DataSetResult{DataSetBuilder::fromRecords(ChiGU_query_DataSet4BCB(userID))};
}

} // namespace sim
