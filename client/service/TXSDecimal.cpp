#include "TXSDecimal.h"

#include <QLocale>

namespace NS_service {

TXSDecimal TXSDecimal::fromDouble(double value)
{
    return TXSDecimal(QString::number(value, 'g', QLocale::FloatingPointShortest));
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
