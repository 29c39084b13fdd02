#pragma once

#include <QString>

namespace sim {

/// One listed stock as the universe file describes it.
struct Stock
{
    QString code;     ///< six digits, leading zeros kept
    QString name;     ///< short name; an "ST"/"*ST"/"S" prefix marks a 5% limit
    QString exchange; ///< "SH", "SZ" or "BJ"
    QString board;    ///< "main", "chinext", "star", "bse" (free text, not checked)
    qint64 lastCloseFen = 0;

    bool operator==(const Stock &) const = default;
};

/// The daily price-limit ratio in percent: 5 for names starting with "S" or "*S" (special treatment),
/// else 10.
int limitPercent(const Stock &stock);

} // namespace sim
