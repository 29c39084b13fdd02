#include "TXSDecimal.h"

#include <QLocale>

#include <cmath>

namespace NS_service {

TXSDecimal TXSDecimal::fromDouble(double value)
{
    if (!std::isfinite(value)) {
        return {};
    }
    // 'g' would write 100000 as "1e+05"; 'f' with the shortest precision keeps the round trip without one.
    return TXSDecimal(QString::number(value, 'f', QLocale::FloatingPointShortest));
}

double TXSDecimal::toDouble(bool *ok) const
{
    bool parsed = false;
    const double value = m_text.trimmed().toDouble(&parsed);
    if (ok) {
        *ok = parsed;
    }
    return parsed ? value : 0.0;
}

} // namespace NS_service
