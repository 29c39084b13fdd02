// Fee arithmetic to the fen, the fee rates a server may start with, and what each side of a trade pays.
// Every expected figure below was worked out by hand from the amounts and rates shown.
#include "Fees.h"
#include "MarketLoop.h"
#include "MoneyFixture.h"
#include "ServerConfig.h"
#include "SimServer.h"
#include "World.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

TEST(Fees, RatesAreSummedAndRoundedHalfUpToTheFenOnce)
{
    // Rates are given as decimal text, and Fees::of sums them before one half-up rounding to the
    // fen. For example 5000 fen at 0.0003 + 0.0005 is 4.0 fen, while rounding each rate apart
    // would give 2 + 3 = 5.
    struct Case
    {
        const char *name;
        qint64 amountFen;
        QStringList rates;
        qint64 feeFen;
    };
    const Case cases[] = {
        {"commission on 10,000.00", 1'000'000, {u"0.0003"_s}, 300},
        {"1.5 fen rounds up (a double makes it 1.4999...)", 5000, {u"0.0003"_s}, 2},
        {"4.5 fen rounds up, not to the even 4", 15'000, {u"0.0003"_s}, 5},
        {"4.4997 fen rounds down", 14'999, {u"0.0003"_s}, 4},
        {"4.5003 fen rounds up", 15'001, {u"0.0003"_s}, 5},
        {"stamp tax of 12.345 yuan is 12.35", 2'469'000, {u"0.0005"_s}, 1235},
        {"the sum is rounded, not each rate (2 + 3 would be 5)", 5000, {u"0.0003"_s, u"0.0005"_s}, 4},
        {"buy side with a transfer fee", 1'000'000, {u"0.0003"_s, u"0"_s, u"0.00002"_s}, 320},
        {"sell side with a transfer fee", 1'000'000, {u"0.0003"_s, u"0.0005"_s, u"0.00002"_s}, 820},
        {"544.5 fen over three rates rounds up", 412'500, {u"0.0003"_s, u"0.001"_s, u"0.00002"_s}, 545},
        // No minimum commission: the fee record clients compute their largest quantity from has none.
        {"a small trade pays its rate, even nothing", 1000, {u"0.0003"_s}, 0},
        {"nothing traded", 0, {u"0.0003"_s, u"0.0005"_s}, 0},
        {"the finest rate", 1'000'000'000, {u"0.000000001"_s}, 1},
        {"blanks around a rate", 1'000'000, {u" 0.0003 "_s}, 300},
        {"the largest amount an order can reach", 100'000'000'000'000'000, {u"0.0003"_s}, 30'000'000'000'000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sim::Fees::of(c.amountFen, c.rates), c.feeFen) << c.name;
    }
}

TEST(Fees, BreakEvenPriceToTheThousandthOfAYuan)
{
    struct Case
    {
        // The expected text is the cost per share divided by one minus the summed sell rates,
        // rounded half up to three decimals. For example 1 fen over 20 shares is 0.0005 yuan,
        // which becomes 0.001.
        const char *name;
        qint64 costFen, quantity;
        QStringList sellRates;
        QString price;
    };
    const Case cases[] = {
        {"9.00061 / (1 - 0.00132) = 9.012506...", 900'061, 1000, {u"0.0003"_s, u"0.001"_s, u"0.00002"_s}, u"9.013"_s},
        {"without fees, the cost per share", 900'061, 1000, {u"0"_s}, u"9.001"_s},
        {"half a thousandth rounds up", 1, 20, {u"0"_s}, u"0.001"_s},
        {"10.00 / 0.9992 = 10.008006...", 1'000'000, 1000, {u"0.0003"_s, u"0.0005"_s}, u"10.008"_s},
        {"no shares", 500, 0, {u"0.0003"_s}, u"0.000"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sim::Fees::breakEvenPrice(c.costFen, c.quantity, c.sellRates), c.price) << c.name;
    }
}

TEST(FeeConfiguration, EveryRateMustBeADecimalFractionBelowOne)
{
    EXPECT_EQ(sim::ServerConfig{}.feeProblem(), QString());

    struct Case
    {
        // A pointer to member, so each case sets one rate on a fresh default config and leaves the
        // others valid.
        QString sim::ServerConfig::*rate;
        QString text;
        QString wireName; ///< the message names the rate as the fee record does
        bool readable;    ///< a number, only not a fraction below 1
    };
    const Case refused[] = {
        {&sim::ServerConfig::sellTax, u"0,0005"_s, u"sell_shui"_s, false},
        {&sim::ServerConfig::sellTax, u"0.05%"_s, u"sell_shui"_s, false},
        {&sim::ServerConfig::buyCommission, u"3e-4"_s, u"buy_shouxufei"_s, false},
        {&sim::ServerConfig::buyCommission, u"-0.0003"_s, u"buy_shouxufei"_s, false},
        {&sim::ServerConfig::buyCommission, u"０.０００３"_s, u"buy_shouxufei"_s, false},
        {&sim::ServerConfig::transferFee, QString(), u"guohufei"_s, false},
        {&sim::ServerConfig::transferFee, u" "_s, u"guohufei"_s, false},
        {&sim::ServerConfig::transferFee, u"."_s, u"guohufei"_s, false},
        {&sim::ServerConfig::transferFee, u"0.0000000001"_s, u"guohufei"_s, false}, // finer than a nano
        {&sim::ServerConfig::buyTax, u"zero"_s, u"buy_shui"_s, false},
        {&sim::ServerConfig::fundCommission, u"0.0003.1"_s, u"jijin_shouxufei"_s, false},
        {&sim::ServerConfig::warrantCommission, u"0x10"_s, u"quanzheng_shouxufei"_s, false},
        {&sim::ServerConfig::sellCommission, u"3"_s, u"sell_shouxufei"_s, true}, // 3‰ meant
        {&sim::ServerConfig::sellCommission, u"1.0"_s, u"sell_shouxufei"_s, true},
    };
    for (const Case &c : refused) {
        sim::ServerConfig config;
        config.*c.rate = c.text;
        const QString problem = config.feeProblem();
        // The problem text names the rate by its wire name and quotes the text exactly as given.
        EXPECT_TRUE(problem.contains(c.wireName) && problem.contains(u'"' + c.text + u'"'))
            << c.text.toStdString() << ": " << problem.toStdString();
        // Readable rates such as 3 or 1.0 are only refused by the configuration check. Fees::of is
        // checked to throw only for text that is not a number it reads.
        if (!c.readable) {
            // Whoever computes with it anyway is refused too, rather than charging nothing.
            EXPECT_THROW(sim::Fees::of(1'000'000, {u"0.0003"_s, c.text}), std::invalid_argument)
                << c.text.toStdString();
        }
    }

    // Rates that each make sense but together take the whole amount of a sale.
    sim::ServerConfig greedy;
    // Each rate is below one, but together they make 1.0 of a sale. This is refused.
    greedy.sellCommission = u"0.5"_s;
    greedy.sellTax = u"0.5"_s;
    EXPECT_FALSE(greedy.feeProblem().isEmpty());

    sim::ServerConfig fine;
    fine.transferFee = u"0.00002"_s;
    // Blanks around a rate and a zero rate are both accepted.
    fine.buyTax = u" 0.001 "_s;
    fine.sellTax = u"0"_s;
    EXPECT_EQ(fine.feeProblem(), QString());
}

TEST(FeeConfiguration, AServerWithAMistypedRateRefusesToStart)
{
    QTemporaryDir dir;
    const auto parsed = sim::ServerOptions::parse({u"--db"_s, dir.filePath(u"sim.db"_s), u"--listen"_s,
                                                   u"127.0.0.1:0"_s, u"--clock"_s, u"fixed:2026-02-25T10:00:00"_s,
                                                   u"--data"_s, QStringLiteral(SIMTRADER_SOURCE_DIR "/data")});
    ASSERT_EQ(parsed.exitCode, 0) << parsed.message.toStdString();
    // The database lives in a temporary directory, the listen port is 0 and the clock is fixed.
    // The bad stamp tax is set after parsing, so only start() can catch it.
    sim::SimServer server(parsed.options, {sim::PasswordHasher::Strength::Minimal, false});
    server.world().config.sellTax = u"0,0005"_s;
    try {
        server.start();
        ADD_FAILURE() << "started with a stamp tax of 0,0005";
    } catch (const std::runtime_error &error) {
        const QString message = QString::fromUtf8(error.what());
        // The runtime_error names sell_shui and quotes the mistyped text.
        EXPECT_TRUE(message.contains(u"sell_shui"_s) && message.contains(u"\"0,0005\""_s)) << error.what();
    }
    // With the rate corrected, the same server starts with a positive result and then stops.
    server.world().config.sellTax = u"0.0005"_s;
    EXPECT_GT(server.start(), 0);
    EXPECT_TRUE(server.stop());
}

namespace {

class FeesOnOrders : public MoneyFixture
{
protected:
    void SetUp() override
    {
        MoneyFixture::SetUp();
        // The rates are set so every expected figure can be worked by hand. A purchase pays 0.0003
        // + 0.00002 = 0.00032 of its amount, and a sale pays 0.0003 + 0.001 + 0.00002 = 0.00132.
        sim::ServerConfig &config = m_world->config;
        config.buyCommission = u"0.0003"_s;
        config.sellCommission = u"0.0003"_s;
        config.buyTax = u"0"_s;
        config.sellTax = u"0.001"_s;
        config.transferFee = u"0.00002"_s;
        account = trader(u"alice"_s);
        alice = as(u"alice"_s);
    }

    QString logged(int newest, std::optional<QString> NS_service::JiaoYiLiuShuiInfo4BCB::*field)
    {
        // The index goes straight to at() on the account's trade log. An absent field reads as
        // empty text.
        return (alice->JiaoYiLiuShui_query_DataSet4BCB(idText(account), false).at(newest).*field).value_or(QString());
    }

    qint64 account = 0;
    std::unique_ptr<NS_service::ServiceSoap> alice;
};

} // namespace

TEST_F(FeesOnOrders, ASaleAlonePaysStampTaxAndBothSidesPayTheTransferFee)
{
    // Sale of 375 settled shares at 11.00: 4125.00; 0.3‰ + 1‰ + 0.02‰ of it is 5.445 yuan, so 5.45.
    settledShares(account, 1000, 900'000);
    book(Book::LimitUp);
    ASSERT_TRUE(sellNow(*alice, account, u"375"_s));
    // Cash rises by the proceeds less the fee: 4125.00 − 5.45 = 4119.55.
    EXPECT_EQ(cashFen(account), 100'000'00 + 4125'00 - 5'45);
    EXPECT_EQ(logged(0, &NS_service::JiaoYiLiuShuiInfo4BCB::kouchufeiyong), u"5.45"_s);
    EXPECT_EQ(logged(0, &NS_service::JiaoYiLiuShuiInfo4BCB::hejijine), u"4119.55"_s);

    // Purchase of 1000 at 9.00: 9000.00; 0.3‰ + 0.02‰ and no stamp tax is 2.88.
    book(Book::LimitDown);
    ASSERT_TRUE(buyNow(*alice, account, u"1000"_s));
    // 9000.00 × 0.00032 = 2.88.
    EXPECT_EQ(cashFen(account), 100'000'00 + 4119'55 - 9002'88);
    EXPECT_EQ(logged(0, &NS_service::JiaoYiLiuShuiInfo4BCB::kouchufeiyong), u"2.88"_s);

    // A pre-order of 200 at 9.50 freezes 1900.00 + 0.608 = 1900.61; filled at 9.00 it pays 1800.00 + 0.576,
    // so 1800.58, and the rest comes back.
    const qint64 before = cashFen(account);
    book(Book::Calm);
    ASSERT_TRUE(buyPre(*alice, account, u"9.50"_s, u"200"_s));
    EXPECT_EQ(frozenFen(account), 1900'61);
    EXPECT_EQ(cashFen(account), before - 1900'61);
    book(Book::LimitDown);
    EXPECT_EQ(sim::MarketLoop(*m_world).runOnce(), 1);
    EXPECT_EQ(frozenFen(account), 0);
    EXPECT_EQ(cashFen(account), before - 1800'58);
}

TEST_F(FeesOnOrders, HoldingsFiguresCountEverySellingFee)
{
    // 1000 shares that cost 9000.61. Selling at p brings p × (1 − 0.00132); the break-even price is
    // 9.00061 / 0.99868 = 9.012506..., so 9.013 (without the transfer fee it would read 9.012).
    settledShares(account, 1000, 900'061);
    // The list of holdings to sell and the holdings table report the same break-even price, 9.013.
    const auto forSell = alice->ChiGu_getChiGuInfoLst_forSell(idText(account));
    ASSERT_EQ(forSell.size(), 1);
    EXPECT_EQ(forSell[0].baobenJG.text(), u"9.013"_s);
    const auto holdings = alice->ChiGU_query_DataSet4BCB(idText(account));
    ASSERT_EQ(holdings.size(), 1);
    EXPECT_EQ(holdings[0].baobenjia.value_or(QString()), u"9.013"_s);
    // At the last price of 10.00 the shares would bring 10000.00 − 13.20; less the cost that is 986.19.
    EXPECT_EQ(holdings[0].xianjia.value_or(QString()), u"10.00"_s);
    // 10000.00 × 0.00132 = 13.20 in selling fees. 10000.00 − 13.20 − 9000.61 gives 986.19.
    EXPECT_EQ(holdings[0].yinkui.value_or(QString()), u"986.19"_s);
}
