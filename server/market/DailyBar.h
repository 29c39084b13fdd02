#pragma once

#include <QDate>

namespace sim {

/// One trading day of one stock. A suspended day is flat at the previous close with no volume.
struct DailyBar
{
    QDate date;
    qint64 openFen = 0;
    qint64 highFen = 0;
    qint64 lowFen = 0;
    qint64 closeFen = 0;
    qint64 volume = 0;
    qint64 amountFen = 0;

    bool operator==(const DailyBar &) const = default;
};

} // namespace sim
