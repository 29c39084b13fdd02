#include "PriceBand.h"

namespace NS_service {

bool PriceBand::isNarrow(const QString &name)
{
    // "S" alone covers "ST", "SST" and "S*ST"; "*S" covers "*ST".
    return name.startsWith(u'S') || name.startsWith(u"*S");
}

int PriceBand::percentFor(const QString &name)
{
    return isNarrow(name) ? NarrowPercent : NormalPercent;
}

} // namespace NS_service
