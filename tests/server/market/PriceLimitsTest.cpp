#include "PriceLimits.h"
#include "Stock.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using sim::PriceLimits;

TEST(PriceLimits, RoundHalfUpToTheFen)
{
    struct Case
    {
        qint64 previous;
        int percent;
        qint64 up, down;
    };
    const Case cases[] = {
        {1091, 10, 1200, 982}, // 1200.1 / 981.9
        {1005, 10, 1106, 905}, // 1105.5 / 904.5: halves go up
        {794, 5, 834, 754},    // 833.7 / 754.3
        {60, 5, 63, 57},       {20, 5, 21, 19}, {146680, 10, 161348, 132012},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PriceLimits::of(c.previous, c.percent), (PriceLimits{c.up, c.down})) << c.previous;
    }
}

TEST(PriceLimits, PreviousCloseBoundsAreTight)
{
    // The daily walk solves backwards with these bounds: each must be the exact edge, or a close could land
    // outside the band of the close before it.
    for (const int percent : {5, 10}) {
        for (qint64 close = 20; close <= 20000; close += close < 2000 ? 1 : 7) {
            const qint64 lowest = PriceLimits::minPreviousFor(close, percent);
            ASSERT_GE(PriceLimits::of(lowest, percent).upFen, close) << close;
            ASSERT_LT(PriceLimits::of(lowest - 1, percent).upFen, close) << close;
            const qint64 highest = PriceLimits::maxPreviousFor(close, percent);
            ASSERT_LE(PriceLimits::of(highest, percent).downFen, close) << close;
            ASSERT_GT(PriceLimits::of(highest + 1, percent).downFen, close) << close;
        }
    }
}

TEST(PriceLimits, SpecialTreatmentNamesTradeInTheFivePercentBand)
{
    // The name decides, as the client's price check does: a price 7% off the previous close of 10.00 is
    // outside the band of an ST name and inside that of any other.
    struct Case
    {
        QString name;
        qint64 up, down;
    };
    const Case cases[] = {
        {u"ST晨鸣"_s, 1050, 950}, {u"*ST国华"_s, 1050, 950},  {u"S*ST前锋"_s, 1050, 950}, {u"SST华新"_s, 1050, 950},
        {u"S佳通"_s, 1050, 950},  {u"平安银行"_s, 1100, 900}, {u"*国华"_s, 1100, 900},    {u"国华ST"_s, 1100, 900},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const sim::Stock stock{u"000004"_s, c.name, u"SZ"_s, u"main"_s, 1000};
        const PriceLimits limits = PriceLimits::of(stock.lastCloseFen, sim::limitPercent(stock));
        EXPECT_EQ(limits, (PriceLimits{c.up, c.down}));
        EXPECT_EQ(limits.contains(1070), c.up == 1100);
        EXPECT_EQ(limits.contains(930), c.up == 1100);
    }
}
