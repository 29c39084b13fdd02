/*
 * Reads decimal fee rates exactly as integers of 10^-9 and applies their sum to fen amounts
 * through 128-bit intermediates, rounding half up only at the end. Both of() and breakEvenPrice()
 * sum the rates with the same reader and throw on any rate it refuses.
 */
#include "Fees.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace sim {

std::optional<qint64> Fees::nanoRate(const QString &rate)
{
    const QString text = rate.trimmed();
    const qsizetype point = text.indexOf(u'.');
    const QString whole = point < 0 ? text : text.left(point);
    QString fraction = point < 0 ? QString() : text.mid(point + 1);
    if (whole.isEmpty() && fraction.isEmpty()) {
        return std::nullopt; // "" or "."
    }
    // More than nine decimals cannot be held in billionths, so such a rate is refused and not
    // truncated.
    if (fraction.size() > 9) {
        return std::nullopt;
    }
    for (const QString &part : {whole, fraction}) {
        for (QChar c : part) {
            // isDigit also accepts other scripts' digits; the ASCII bound keeps only 0 to 9.
            if (!c.isDigit() || c.unicode() > 127) {
                return std::nullopt;
            }
        }
    }
    // Padding scales the fraction to billionths: "0.0003" gives "000300000", which is 300000.
    fraction = fraction.leftJustified(9, u'0');
    bool ok = true;
    const qint64 units = whole.isEmpty() ? 0 : whole.toLongLong(&ok);
    if (!ok || units > 1000) {
        return std::nullopt;
    }
    return units * 1'000'000'000 + fraction.toLongLong();
}

namespace {

constexpr qint64 nanoUnit = 1'000'000'000;

qint64 nanoSum(const QStringList &rates)
{
    qint64 nano = 0;
    for (const QString &rate : rates) {
        const std::optional<qint64> part = Fees::nanoRate(rate);
        if (!part) {
            throw std::invalid_argument(u"unreadable fee rate \"%1\""_s.arg(rate).toStdString());
        }
        nano += *part;
    }
    return nano;
}

} // namespace

qint64 Fees::of(qint64 amountFen, const QStringList &rates)
{
    const __int128 scaled = __int128(amountFen) * nanoSum(rates);
    // Adding half a unit before dividing rounds half up. At 0.0003 on 5000 fen, the product 1.5e9
    // plus 0.5e9 divides to 2 fen.
    return qint64((scaled + nanoUnit / 2) / nanoUnit);
}

QString Fees::breakEvenPrice(qint64 costFen, qint64 quantity, const QStringList &sellRates)
{
    const qint64 keep = nanoUnit - nanoSum(sellRates);
    if (quantity <= 0 || keep <= 0 || costFen < 0) {
        return u"0.000"_s;
    }
    // Thousandths of a yuan are tenths of a fen: cost × 10 / quantity / (keep / 10^9), rounded half up.
    const __int128 divisor = __int128(quantity) * keep;
    // For a cost of 10000 fen, 100 shares and no rates, the result is 10000 × 10 × 1e9 / (100 ×
    // 1e9) = 1000 thousandths, which prints as "1.000".
    const qint64 milli = qint64((__int128(costFen) * 10 * nanoUnit + divisor / 2) / divisor);
    return QString::number(milli / 1000) + u'.' + QString::number(milli % 1000).rightJustified(3, u'0');
}

} // namespace sim
