#pragma once

#include "Database.h"

#include <QString>
#include <QStringList>

namespace sim {

/// Whether every account's books balance to the fen, from the tables alone (it works on any store).
///
/// The engine books a buy's fees into the holding's cost and a sale's into its proceeds, so the realised
/// profit of the trade log is already net of every fee. What an account is worth at cost is then:
///   cash + frozen + holdings at cost - proceeds of open shorts = opening cash + recharges + realised profit
/// A short sale leaves its proceeds in frozen until it is closed; they are owed back, hence the minus. Beside
/// that identity: cash moves only with the trade log (cash + frozen = opening + the log's totals), frozen cash
/// is what waiting pre-order buys and open shorts hold, frozen shares are what waiting pre-order sells hold, and
/// no figure is negative.
class Reconciliation
{
public:
    struct Report
    {
        qint64 accounts = 0;
        /// One line per account that does not reconcile, naming it and its figures.
        QStringList differences;

        bool reconciled() const { return differences.isEmpty(); }
        /// "N accounts reconciled, M differences".
        QString summary() const;
    };

    /// Reads everything in `tx`, which should see one consistent state.
    static Report check(Transaction &tx);
};

} // namespace sim
