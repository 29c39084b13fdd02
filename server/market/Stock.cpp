#include "Stock.h"

using namespace Qt::StringLiterals;

namespace sim {

int limitPercent(const Stock &stock)
{
    // "S" alone also covers "ST"; "*S" covers "*ST".
    const bool special = stock.name.startsWith(u'S') || stock.name.startsWith(u"*S"_s);
    return special ? 5 : 10;
}

} // namespace sim
