// The width of the daily price band by the stock's short name: the rule the client's price check and the
// service's market both apply.
#include "PriceBand.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using NS_service::PriceBand;

TEST(PriceBand, SpecialTreatmentNamesGetTheNarrowBand)
{
    struct Case
    {
        QString name;
        int percent;
    };
    const Case cases[] = {
        // Marked: the name begins with "S" or "*S".
        {u"ST晨鸣"_s, 5},
        {u"*ST国华"_s, 5},
        {u"S*ST前锋"_s, 5},
        {u"SST华新"_s, 5},
        {u"S佳通"_s, 5}, // not yet reformed
        {u"S"_s, 5},
        {u"*S"_s, 5},
        // Not marked: an "S" or "*" further in, other prefixes, nothing at all.
        {u"平安银行"_s, 10},
        {u"万科Ａ"_s, 10},
        {u"C林平"_s, 10},
        {u"N中电"_s, 10},
        {u"XD宝钢"_s, 10},
        {u"*国华"_s, 10},
        {u"*"_s, 10},
        {u"国华ST"_s, 10},
        {u"TCL科技"_s, 10},
        {QString(), 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(PriceBand::percentFor(c.name), c.percent);
        EXPECT_EQ(PriceBand::isNarrow(c.name), c.percent == 5);
    }
}
