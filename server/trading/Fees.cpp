#include "Fees.h"

namespace sim {

std::optional<qint64> Fees::nanoRate(const QString &rate)
{
    const QString text = rate.trimmed();
    const qsizetype point = text.indexOf(u'.');
    const QString whole = point < 0 ? text : text.left(point);
    QString fraction = point < 0 ? QString() : text.mid(point + 1);
    if (text.isEmpty() || fraction.size() > 9) {
        return std::nullopt;
    }
    for (const QString &part : {whole, fraction}) {
        for (QChar c : part) {
            if (!c.isDigit() || c.unicode() > 127) {
                return std::nullopt;
            }
        }
    }
    fraction = fraction.leftJustified(9, u'0');
    bool ok = true;
    const qint64 units = whole.isEmpty() ? 0 : whole.toLongLong(&ok);
    if (!ok || units > 1000) {
        return std::nullopt;
    }
    return units * 1'000'000'000 + fraction.toLongLong();
}

qint64 Fees::of(qint64 amountFen, const QStringList &rates)
{
    qint64 nano = 0;
    for (const QString &rate : rates) {
        nano += nanoRate(rate).value_or(0);
    }
    const __int128 scaled = __int128(amountFen) * nano;
    return qint64((scaled + 500'000'000) / 1'000'000'000);
}

} // namespace sim
