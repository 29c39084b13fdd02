#pragma once

#include "World.h"

#include <QString>
#include <QStringList>

#include <map>

namespace sim {

struct Caller;

/// The append-only record of every change to an account's or a user's figures: who made it, from which
/// address, what it was, and the figures it changed before and after, as compact JSON. Rows are written in
/// the transaction of the change itself, so the log never disagrees with the data; the table refuses
/// UPDATE and DELETE.
///
/// Figures are integers named by path: an account has "cash" and "frozen" (fen), per held stock
/// "holdings/CODE/{quantity,cost,frozen,stop_profit,stop_loss}", per waiting pre-order
/// "orders/ID/{price,quantity,frozen}" and per open short "shorts/ID/{quantity,proceeds,frozen}"; a user has
/// "points", "level" and "teacher". A figure that is missing is zero: a sold-out holding, a filled or
/// cancelled pre-order and a closed short leave the figures.
class AuditLog
{
public:
    /// Who made a change: a user (from an address), or the server itself ("market" for the market loop's
    /// fills and stop targets, "system" for the end-of-day work and for figures carried over from before
    /// the log existed).
    struct Actor
    {
        qint64 userId = 0;
        QString name; ///< looked up from userId when empty
        QString address;

        static Actor of(const Caller &caller);
        static Actor user(qint64 userId, const QString &address = QString());
        static Actor market();
        static Actor system();
    };

    using Figures = std::map<QString, qint64>;

    /// One change to one account or user inside a transaction: the figures are read when it is made and
    /// again by record(), which appends a row with the figures that differ.
    class Change
    {
    public:
        static Change account(World &world, Transaction &tx, qint64 accountId);
        static Change user(World &world, Transaction &tx, qint64 userId);
        /// A user this transaction has just inserted: their figures count from zero.
        static Change newUser(World &world, Transaction &tx, qint64 userId);

        /// Appends the row (also when no figure changed: a password change is still a change).
        void record(const Actor &actor, const QString &action, const QString &detail = QString());

    private:
        Change(World &world, Transaction &tx, qint64 accountId, qint64 userId);
        Figures read();

        World &m_world;
        Transaction &m_tx;
        qint64 m_accountId;
        qint64 m_userId;
        Figures m_before;
    };

    static Figures accountFigures(Transaction &tx, qint64 accountId);
    static Figures userFigures(Transaction &tx, qint64 userId);

    /// Nested compact JSON of the figures ({"cash":1,"holdings":{"600000":{"quantity":100}}}).
    static QString toJson(const Figures &figures);
    /// The figures of such a text; nullopt when it is not a JSON object of whole numbers.
    static std::optional<Figures> fromJson(const QString &json);

    /// The trail of an account (a number) or of a user and all their accounts (a name), oldest first, one
    /// readable line per change. Empty when nothing matches.
    static QStringList trail(Transaction &tx, const QString &accountOrUser);
    /// Replays the whole log from zero and compares every account's and user's figures with the stored ones.
    /// Returns one line per difference: empty when everything reconciles to the fen.
    static QStringList check(Transaction &tx);
};

} // namespace sim
