// Quantities, prices and amounts are bounded where they are read: absurd ones are refused by every operation
// that takes them and leave the database as it was, and no product of accepted ones wraps.
#include "EngineFixture.h"
#include "Formatting.h"
#include "HeaderPassword.h"
#include "Payments.h"
#include "ServiceErrors.h"
#include "ServiceSettings.h"
#include "SoapEnvelope.h"

#include <QTimeZone>
#include <QUrl>

#include <httplib.h>
#include <sqlite3.h>

#include <climits>
#include <functional>
#include <stdexcept>

using namespace Qt::StringLiterals;
using sim::Formatting;

namespace {

// The prices pinned and ordered at below lie inside these stocks' bands on 2026-12-08 and 2026-12-09 with the
// fixture's seed (600000 about 6.87-8.36, 600036 27.09-32.31, 000001 7.67-9.22).
const QString held = u"600000"_s;
// held gets a long position in SetUp and shorted a short one; unheld is never bought, so
// short-selling it opens a new position.
const QString shorted = u"600036"_s;
const QString unheld = u"000001"_s;

// Every operation that takes a quantity must refuse each of these: counts past the largest order
// of 1000000000 shares, zero and negatives, and any spelling other than plain ASCII digits
// (exponents, decimals, hex, thousands separators, full-width digits, blanks).
const QStringList absurdQuantities = {
    u"1000000000000000"_s,     // 10^15
    u"1000000001"_s,           // one share past the largest order
    u"9223372036854775807"_s,  // the largest qint64
    u"9223372036854775808"_s,  // one past it
    u"18446744073709551716"_s, // 2^64 + 100, which wraps to 100
    u"-100"_s,
    u"0"_s,
    u"NaN"_s,
    u"inf"_s,
    u"1e5"_s,
    u"1E2"_s,
    u"100.5"_s,
    u"100.00"_s,
    u"0x64"_s,
    u"1,000"_s,
    u"--100"_s,
    u"１００"_s, // full-width digits
    u""_s,
    u"  "_s,
};

// Prices to refuse: above the dearest price of 1000000.00, zero or below, not finite, or spelled
// other than a plain decimal with at most two places. Targets, where zero clears the target, try
// only some of them.
const QStringList absurdPrices = {
    u"10000000000000000"_s, // 10^16 yuan
    u"1000000.01"_s,        // a fen past the dearest price
    u"999999999999999.99"_s,
    u"184467440737095516.16"_s, // 2^64 fen, which wraps to 0
    u"-8.00"_s,
    u"0"_s,
    u"0.00"_s,
    u"NaN"_s,
    u"-Infinity"_s,
    u"8e0"_s,
    u"8.001"_s,
    u"8.00000001"_s,
    u"8,00"_s,
    u"0x8"_s,
    u"８.００"_s,
    u""_s,
};

/// Every row of every table as text, read through a connection of its own.
QStringList dump(const QString &path)
{
    QStringList rows;
    sqlite3 *db = nullptr;
    // Opened read-only on a connection of its own, so the dump shows only what has been committed
    // to the file; sqlite3_open_v2 can return a handle even when it fails, so the handle is closed
    // before returning.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return rows;
    }
    // Runs one query and hands each result row to the callback. An ASSERT inside a lambda
    // returning void only leaves that lambda, so a failed prepare skips the query while the dump
    // goes on.
    auto each = [&](const QByteArray &sql, const std::function<void(sqlite3_stmt *)> &row) {
        sqlite3_stmt *statement = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr), SQLITE_OK) << sql.constData();
        while (sqlite3_step(statement) == SQLITE_ROW) {
            row(statement);
        }
        sqlite3_finalize(statement);
    };
    // A NULL column is written as the word NULL so that it differs from an empty text value.
    auto text = [](sqlite3_stmt *statement, int column) {
        return sqlite3_column_type(statement, column) == SQLITE_NULL
                   ? u"NULL"_s
                   : QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)));
    };
    QStringList tables;
    each("SELECT name FROM sqlite_master WHERE type = 'table'", [&](sqlite3_stmt *s) { tables.append(text(s, 0)); });
    for (const QString &table : tables) {
        // The table name is put in double quotes so a name that is an SQL keyword still works.
        each("SELECT * FROM \"" + table.toUtf8() + '"', [&](sqlite3_stmt *s) {
            QStringList fields;
            for (int column = 0; column < sqlite3_column_count(s); ++column) {
                fields.append(text(s, column));
            }
            rows.append(table + u": "_s + fields.join(u'|'));
        });
    }
    sqlite3_close(db);
    // Sorted so the rows come out in the same order for the same contents.
    rows.sort();
    return rows;
}

/// What a call answered: "true", "false" or "fault".
std::string answer(const std::function<bool()> &call)
{
    // A ServiceFault counts as a refusal, like false; any other exception passes through and fails
    // the test.
    try {
        return call() ? "true" : "false";
    } catch (const NS_service::ServiceFault &) {
        return "fault";
    }
}

class Bounds : public EngineFixture
{
protected:
    // Builds the state every Bounds test starts from: a free account (first in the login list) and
    // a vip account (second), three pinned prices, 1000 shares bought on one day, and on the next
    // day a 1000-share short on the vip account and a 100-share pre-order on the free account.
    void SetUp() override
    {
        EngineFixture::SetUp();
        aliceId = addUser(u"alice"_s, u"secret"_s, true);
        alice = as(u"alice"_s);
        const auto accounts = alice->checkLoginNew201003(u"alice"_s, u"secret"_s)->acountList.value();
        freeAccount = QString::number(accounts.at(0).accountID);
        vip = QString::number(accounts.at(1).accountID);
        // Last prices in fen: 8.00, 30.00 and 8.50, the prices the operations below send.
        pin(held, 800);
        pin(shorted, 3000);
        pin(unheld, 850);

        // Tuesday: 1000 shares bought, so that on Wednesday they can be sold.
        at(8, 10);
        ASSERT_TRUE(alice->DOBuyNow_vip(held, QString(), u"8.00"_s, u"1000"_s, vip, QString(), u"0"_s, u"实时买入"_s,
                                        u"0"_s, u"0"_s));
        // Wednesday: a short position to close and a waiting pre-order beside it.
        at(9, 10);
        ASSERT_TRUE(alice->DOmaikong(shorted, QString(), u"30.00"_s, u"1000"_s, vip, QString(), u"1"_s));
        ASSERT_TRUE(alice->DOBuyPre(held, QString(), u"7.00"_s, u"100"_s, freeAccount, QString(), u"0"_s));
        // Read after the trades, so the ids are those of the positions just opened; later
        // operations address these positions by them.
        holding = alice->ChiGu_getChiGuInfoLst_forSell(vip).at(0).SourceID;
        shortPosition = alice->MaiKong_getList(vip).at(0).SourceID;
    }

    void at(int day, int hour)
    {
        // Fixes the clock at the given hour of that day of the month, at UTC+8.
        m_clock->setFixed(QDateTime(QDate(2026, 12, day), QTime(hour, 0), QTimeZone(8 * 3600)));
    }
    void pin(const QString &code, qint64 lastFen) { m_market->setOverride(code, {lastFen, false, false, false}); }
    QStringList dump() { return ::dump(m_dir.filePath(u"sim.db"_s)); }
    /// The tests that compare every row before and after read the SQLite file itself.
    static bool dumpable() { return !TestDatabase::onPostgres(); }
    /// The rows that differ between two dumps, one a line.
    static std::string changes(const QStringList &before, const QStringList &after)
    {
        QStringList lines;
        // Rows added are listed first with a +, then rows removed with a -; an empty string means
        // both dumps hold the same rows.
        for (const QString &row : after) {
            if (!before.contains(row)) {
                lines.append(u"+ "_s + row);
            }
        }
        for (const QString &row : before) {
            if (!after.contains(row)) {
                lines.append(u"- "_s + row);
            }
        }
        return lines.join(u'\n').toStdString();
    }

    // Client acting as the test user; holding and shortPosition are the SourceIDs taken in SetUp.
    std::unique_ptr<NS_service::ServiceSoap> alice;
    qint64 aliceId = 0;
    QString freeAccount, vip;
    int holding = 0;
    int shortPosition = 0;
};

} // namespace

TEST(FiguresFromTheWire, AreReadWithinTheirBounds)
{
    // The flag picks the rounding direction: true rounds up, so 12.346 gives 1235, and false
    // rounds down, so it gives 1234.
    const auto takeProfit = [](const QString &text) { return Formatting::parsePriceFenRounded(text, true); };
    const auto stopLoss = [](const QString &text) { return Formatting::parsePriceFenRounded(text, false); };
    // The edges: quantities stop at 1000000000 shares, prices at 1000000.00 (100000000 fen) and
    // amounts at plus or minus 1000000000000.00. Zero shares and a zero price parse here, so
    // refusing zero is left to the operations.
    const struct
    {
        const char *name;
        std::function<std::optional<qint64>(const QString &)> parse;
        QString text;
        std::optional<qint64> value;
    } cases[] = {
        {"largest quantity", Formatting::parseQuantity, u"1000000000"_s, 1'000'000'000},
        {"one share more", Formatting::parseQuantity, u"1000000001"_s, std::nullopt},
        {"leading zeros and blanks", Formatting::parseQuantity, u" 000100 "_s, 100},
        {"plus sign", Formatting::parseQuantity, u"+100"_s, 100},
        {"zero shares", Formatting::parseQuantity, u"0"_s, 0},
        {"sign alone", Formatting::parseQuantity, u"+"_s, std::nullopt},
        {"minus zero", Formatting::parseQuantity, u"-0"_s, std::nullopt},
        {"wraps to 100", Formatting::parseQuantity, u"18446744073709551716"_s, std::nullopt},
        {"Arabic-Indic digits", Formatting::parseQuantity, u"١٠٠"_s, std::nullopt},
        {"dearest price", Formatting::parsePriceFen, u"1000000"_s, 100'000'000},
        {"dearest price with decimals", Formatting::parsePriceFen, u"1000000.00"_s, 100'000'000},
        {"a fen dearer", Formatting::parsePriceFen, u"1000000.01"_s, std::nullopt},
        {"free", Formatting::parsePriceFen, u"0"_s, 0},
        {"negative price", Formatting::parsePriceFen, u"-0.01"_s, std::nullopt},
        {"zeros past the fen", Formatting::parsePriceFen, u"8.000"_s, 800},
        {"a third decimal", Formatting::parsePriceFen, u"8.001"_s, std::nullopt},
        // Targets: decimals past the fen round up for a take-profit, down for a stop-loss.
        {"take-profit past the fen", takeProfit, u"12.346"_s, 1235},
        {"stop-loss past the fen", stopLoss, u"12.346"_s, 1234},
        {"target with zeros past the fen", takeProfit, u"12.3400"_s, 1234},
        {"a fen below nothing", takeProfit, u"-0.001"_s, std::nullopt},
        {"rounded past the dearest price", takeProfit, u"1000000.001"_s, std::nullopt},
        {"dearest price rounded down", stopLoss, u"1000000.009"_s, 100'000'000},
        {"letters past the fen", stopLoss, u"12.34x"_s, std::nullopt},
        {"largest amount", Formatting::parseFen, u"1000000000000"_s, 100'000'000'000'000},
        {"largest debit", Formatting::parseFen, u"-1000000000000.00"_s, -100'000'000'000'000},
        {"a fen more", Formatting::parseFen, u"1000000000000.01"_s, std::nullopt},
        {"many leading zeros", Formatting::parseFen, u"00000000000000000000001.50"_s, 150},
        {"2^64 fen", Formatting::parseFen, u"184467440737095516.16"_s, std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.parse(c.text), c.value) << c.name;
    }
}

TEST_F(Bounds, AbsurdFiguresAreRefusedByEveryOperationAndChangeNothing)
{
    if (!dumpable()) {
        GTEST_SKIP() << "compares the rows of the SQLite file";
    }
    using Call = std::function<bool(const QString &price, const QString &quantity)>;
    // Each row calls one operation with its other arguments fixed; price and quantity hold values
    // the operation accepts, and an empty one means that text is not varied.
    const struct
    {
        const char *name;
        Call call;
        QString price, quantity; ///< accepted ones; an empty price: the operation takes none
        bool zeroIsNone = false; ///< a target: 0 (or none) clears it, decimals past the fen are rounded
    } operations[] = {
        {"buy now",
         [&](const QString &, const QString &quantity) {
             // The price is fixed at 8.00 inside the call, because this row has no price to vary.
             return alice->DOBuyNow_vip(held, QString(), u"8.00"_s, quantity, vip, QString(), u"0"_s, u"实时买入"_s,
                                        u"0"_s, u"0"_s);
         },
         QString(), u"100"_s},
        {"sell now",
         [&](const QString &, const QString &quantity) {
             return alice->DOSellNow(held, QString(), u"8.00"_s, quantity, vip, QString(), u"实时卖出"_s, u"0"_s,
                                     u"0"_s);
         },
         QString(), u"100"_s},
        {"pre-order buy",
         [&](const QString &price, const QString &quantity) {
             return alice->DOBuyPre(held, QString(), price, quantity, vip, QString(), u"0"_s);
         },
         u"8.00"_s, u"100"_s},
        {"pre-order sell",
         [&](const QString &price, const QString &quantity) {
             return alice->DOSellPre(held, QString(), price, quantity, vip, QString(), u"0"_s);
         },
         u"8.00"_s, u"100"_s},
        {"short sale",
         [&](const QString &price, const QString &quantity) {
             return alice->DOmaikong(unheld, QString(), price, quantity, vip, QString(), u"1"_s);
         },
         u"8.50"_s, u"100"_s},
        {"close short",
         [&](const QString &price, const QString &) {
             // Closing a short takes the count as an int, so only its price text is varied in the
             // loop; int counts are tried after it.
             return alice->DOmaikong_pingcang(shorted, QString(), price, 100, vip.toInt(), QString(), 1, shortPosition,
                                              u"用户平仓"_s);
         },
         u"30.00"_s, QString()},
        {"stop profit",
         [&](const QString &price, const QString &) {
             // Only the take-profit text is varied here; the stop-loss stays at 7.00.
             return alice->ChiGu_setYingKuiJG(NS_service::TXSDecimal(price), NS_service::TXSDecimal(u"7.00"_s),
                                              holding);
         },
         u"9.00"_s, QString(), true},
        {"stop loss",
         [&](const QString &price, const QString &) {
             return alice->ChiGu_setYingKuiJG(NS_service::TXSDecimal(u"9.00"_s), NS_service::TXSDecimal(price),
                                              holding);
         },
         u"7.00"_s, QString(), true},
    };

    const QStringList before = dump();
    for (const auto &op : operations) {
        SCOPED_TRACE(op.name);
        QList<std::pair<QString, QString>> inputs;
        if (!op.price.isEmpty()) {
            for (const QString &price : absurdPrices) {
                // For a target, a blank or 0 clears it and decimals past the fen are rounded, so
                // only non-blank prices that still fail the rounded parse are expected to be
                // refused. For example 8.001 rounds to 801 and is left out, while -8.00 fails and
                // is tried.
                if (!op.zeroIsNone || (!price.trimmed().isEmpty() && !Formatting::parsePriceFenRounded(price, true))) {
                    inputs.append({price, op.quantity});
                }
            }
        }
        if (!op.quantity.isEmpty()) {
            for (const QString &quantity : absurdQuantities) {
                inputs.append({op.price, quantity});
            }
        }
        if (!op.price.isEmpty() && !op.quantity.isEmpty()) {
            // 10000.00 is 1000000 fen; times 10^15 shares that makes 10^21 fen, beyond the largest
            // qint64 of about 9.2 × 10^18, so an unchecked product would wrap.
            inputs.append({u"10000.00"_s, u"1000000000000000"_s}); // 10^15 shares at 10000.00
        }
        for (const auto &[price, quantity] : inputs) {
            // Each input must come back as false or as a fault; true would mean the absurd figure
            // was accepted.
            EXPECT_NE(answer([&] { return op.call(price, quantity); }), "true")
                << "price \"" << price.toStdString() << "\", quantity \"" << quantity.toStdString() << '"';
        }
        // Compared after each operation, so a change is traced to the operation that made it.
        EXPECT_EQ(changes(before, dump()), "");
    }
    // Counts that are ints on the wire: beyond the position or not a count at all.
    for (int quantity : {0, -100, 1001, INT_MAX, INT_MIN}) {
        EXPECT_NE(answer([&] {
                      return alice->DOmaikong_pingcang(shorted, QString(), u"30.00"_s, quantity, vip.toInt(), QString(),
                                                       1, shortPosition, u"用户平仓"_s);
                  }),
                  "true")
            << quantity;
    }
    EXPECT_EQ(changes(before, dump()), "");

    // The same operations with accepted figures do change the accounts.
    for (const auto &op : operations) {
        // The calls run one after another on the rows the calls before them left: the two trades
        // each take 100 of the 1000 held shares, and the close takes 100 of the 1000 shorted.
        EXPECT_TRUE(op.call(op.price, op.quantity)) << op.name;
    }
    EXPECT_NE(changes(before, dump()), "");
}

TEST_F(Bounds, IntsOutOfRangeOnTheWireAreFaults)
{
    if (!dumpable()) {
        GTEST_SKIP() << "compares the rows of the SQLite file";
    }
    NS_service::MyHeader header;
    header.Username = NS_service::ServiceSettings::values().headerUserName;
    header.Password = NS_service::headerPassword(u"alice"_s, QDate::currentDate());
    const QString ns = NS_service::ServiceSettings::values().namespaceUri;
    // Requests are written by the client's serializer and then edited as text, so values an int
    // field cannot hold reach the server unparsed.
    const std::string closeShort = NS_service::soap::writeRequest(
        NS_service::Op::DOmaikong_pingcang{shorted, QString(), u"30.00"_s, 100, vip.toInt(), QString(), 1,
                                           shortPosition, u"用户平仓"_s},
        header, ns);
    const std::string targets =
        NS_service::soap::writeRequest(NS_service::Op::ChiGu_setYingKuiJG{NS_service::TXSDecimal(u"9.00"_s),
                                                                          NS_service::TXSDecimal(u"7.00"_s), holding},
                                       header, ns);
    // Replaces only the first match; if the text is missing, the body comes back unchanged and a
    // non-fatal failure names the text not found.
    auto replaced = [](std::string body, const std::string &from, const std::string &to) {
        const size_t at = body.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? body : body.replace(at, from.size(), to);
    };
    const std::string count = "<buycount>100</buycount>";
    // The last case swaps the holding id for 2^32 plus that id, which equals the real id in its
    // low 32 bits, so a reader that cut it to 32 bits would act on the real holding.
    const std::string source = "<SourceID>" + std::to_string(holding) + "</SourceID>";
    const struct
    {
        const char *name;
        std::string body;
    } cases[] = {
        {"2^31 shares", replaced(closeShort, count, "<buycount>2147483648</buycount>")},
        {"10^15 shares", replaced(closeShort, count, "<buycount>1000000000000000</buycount>")},
        {"-2^31 - 1 shares", replaced(closeShort, count, "<buycount>-2147483649</buycount>")},
        {"exponent", replaced(closeShort, count, "<buycount>1e2</buycount>")},
        {"decimal", replaced(closeShort, count, "<buycount>100.0</buycount>")},
        {"holding 2^32 + its id",
         replaced(targets, source, "<SourceID>" + std::to_string((1LL << 32) + holding) + "</SourceID>")},
    };
    const QStringList before = dump();
    httplib::Client client("127.0.0.1", QUrl(m_url).port());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto reply = client.Post("/webservice/service.asmx", c.body, "application/soap+xml; charset=utf-8");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 400);
        EXPECT_NE(reply->body.find("Fault"), std::string::npos);
    }
    EXPECT_EQ(changes(before, dump()), "");
    // The requests they were made from are fine.
    for (const std::string &body : {closeShort, targets}) {
        const auto reply = client.Post("/webservice/service.asmx", body, "application/soap+xml; charset=utf-8");
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        // The reply must carry the text >true<, the operation's boolean result, not just a 200
        // status.
        EXPECT_NE(reply->body.find(">true<"), std::string::npos) << reply->body;
    }
}

TEST_F(Bounds, RechargesStopAtTheLargestAmount)
{
    if (!dumpable()) {
        GTEST_SKIP() << "compares the rows of the SQLite file";
    }
    // Returns false when rechargeCash throws invalid_argument; any other exception is left to fail
    // the test.
    auto recharge = [&](int yuan) {
        try {
            sim::Payments::rechargeCash(*m_world, aliceId, vip.toLongLong(), yuan);
            return true;
        } catch (const std::invalid_argument &) {
            return false;
        }
    };
    auto setCash = [&](qint64 fen) {
        m_db->write([&](sim::Transaction &tx) {
            tx.prepare("UPDATE accounts SET cash = ? WHERE id = ?").bindAll(fen, vip.toLongLong()).run();
        });
    };
    const QStringList before = dump();
    // Zero, a negative, 10001 and the int extremes are all refused before any row changes.
    for (int yuan : {0, -1, 10001, INT_MAX, INT_MIN}) {
        EXPECT_FALSE(recharge(yuan)) << yuan;
    }
    EXPECT_EQ(changes(before, dump()), "");

    // A yuan paid buys 2000.00 of cash; the largest balance is 1000000000000.00.
    setCash(99'999'999'800'001);
    // 99999999800001 fen plus the 200000 fen of one yuan gives 100000000000001, one fen past the
    // largest balance, so the recharge is refused and the balance stays at 999999998000.01.
    EXPECT_FALSE(recharge(1));
    EXPECT_EQ(alice->getAccountValueByFieldName(vip, u"现金余额"_s, u"decimal"_s), u"999999998000.01"_s);
    setCash(99'999'999'800'000);
    // One fen less lands exactly on the largest balance, which is allowed; the next recharge would
    // pass it and is refused.
    EXPECT_TRUE(recharge(1));
    EXPECT_EQ(alice->getAccountValueByFieldName(vip, u"现金余额"_s, u"decimal"_s), u"1000000000000.00"_s);
    EXPECT_FALSE(recharge(1));
}

TEST_F(Bounds, AHoldingGrowsNoLargerThanTheLargestOrder)
{
    // With ample cash, a holding one lot short of the largest quantity takes one more lot and no more.
    m_db->write([&](sim::Transaction &tx) {
        // Cash is set to the largest amount so that only the quantity bound can refuse these buys;
        // every holding row of the vip account is set to 999999900 shares.
        tx.prepare("UPDATE accounts SET cash = ? WHERE id = ?")
            .bindAll(qint64(Formatting::MaxAmountFen), vip.toLongLong())
            .run();
        tx.prepare("UPDATE holdings SET quantity = 999999900 WHERE account_id = ?").bindAll(vip.toLongLong()).run();
    });
    auto buy = [&](const QString &quantity) {
        return alice->DOBuyNow_vip(held, QString(), u"8.00"_s, quantity, vip, QString(), u"0"_s, u"实时买入"_s, u"0"_s,
                                   u"0"_s);
    };
    // 999999900 + 200 passes the largest order of 1000000000, while + 100 reaches it exactly;
    // after that, one more lot is refused.
    EXPECT_FALSE(buy(u"200"_s));
    EXPECT_TRUE(buy(u"100"_s));
    EXPECT_FALSE(buy(u"100"_s));
    const auto holdings = alice->ChiGU_query_DataSet4BCB(vip);
    ASSERT_EQ(holdings.size(), 2); // the long holding and the short position
    EXPECT_EQ(holdings[0].shengyushuliang, u"1000000000"_s);
    EXPECT_EQ(holdings[0].kemaishuliang, u"999999900"_s); // the lot bought today waits a day
}

// Counts past 2^31 (a database written by hand or by another tool) reach clients whole where the wire
// carries text, and as the largest int where the wire field is an xs:int: never wrapped to a negative.
TEST_F(Bounds, CountsPastTwoToThe31AreNeverWrapped)
{
    // 2200000000 is above INT_MAX (2147483647), so cutting it to a 32-bit int would wrap it to a
    // negative.
    const qint64 huge = 2'200'000'000;
    m_db->write([&](sim::Transaction &tx) {
        // bought_today and frozen are cleared so the whole quantity counts as sellable and the
        // sellable figures show the large value too.
        tx.prepare("UPDATE holdings SET quantity = ?, bought_today = 0, frozen = 0 WHERE account_id = ?")
            .bindAll(huge, vip.toLongLong())
            .run();
        tx.prepare("UPDATE shorts SET quantity = ? WHERE account_id = ?").bindAll(huge, vip.toLongLong()).run();
        // The pre-order was placed on the free account, hence the other account id.
        tx.prepare("UPDATE orders SET quantity = ? WHERE account_id = ?").bindAll(huge, freeAccount.toLongLong()).run();
    });
    // These four lists carry their counts as int fields, so each is expected at INT_MAX.
    const auto forSell = alice->ChiGu_getChiGuInfoLst_forSell(vip);
    ASSERT_EQ(forSell.size(), 1);
    EXPECT_EQ(forSell[0].num_CanSell, INT_MAX);
    const auto forProfit = alice->ChiGu_getChiGuInfoLst_forYingKui(vip);
    ASSERT_EQ(forProfit.size(), 1);
    EXPECT_EQ(forProfit[0].num_left, INT_MAX);
    const auto shorts = alice->MaiKong_getList(vip);
    ASSERT_EQ(shorts.size(), 1);
    EXPECT_EQ(shorts[0].guPiaoCount, INT_MAX);
    const auto preOrders = alice->MaiDan_getlist(freeAccount);
    ASSERT_EQ(preOrders.size(), 1);
    EXPECT_EQ(preOrders[0].guPiaoCount, INT_MAX);

    const auto holdings = alice->ChiGU_query_DataSet4BCB(vip);
    ASSERT_EQ(holdings.size(), 2);
    // This list carries its counts as text, so the full figures come through, the short showing as
    // a negative remaining quantity.
    EXPECT_EQ(holdings[0].shengyushuliang, u"2200000000"_s);
    EXPECT_EQ(holdings[0].kemaishuliang, u"2200000000"_s);
    EXPECT_EQ(holdings[1].shengyushuliang, u"-2200000000"_s);
    // 2.2e9 shares at the pinned 8.00 are worth 17,600,000,000.00 before fees; the position keeps its sign.
    EXPECT_FALSE(holdings[0].yinkui->startsWith(u'-'));
}
