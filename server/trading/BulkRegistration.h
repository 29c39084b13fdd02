#pragma once

#include "World.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace sim {

/// Registers the students of a contest at once: COUNT users PREFIX0001, PREFIX0002, ... with one password,
/// each with the accounts and the audit rows a registration gets (UserRegistry's rules and rows). Passwords
/// are hashed at the service's strength, on every core at once, and users are written in batches, one
/// transaction each.
class BulkRegistration
{
public:
    static constexpr int BatchSize = 500;

    struct Outcome
    {
        int created = 0;
        /// Names taken already (in any letter case) are left as they are: a second run completes a first
        /// one that stopped half-way.
        int existing = 0;
        /// The users made: (id, name).
        std::vector<std::pair<qint64, QString>> users;
    };

    /// The number-th of `count` names: the number zero-padded to 4 digits, or to the digits of `count`.
    static QString studentName(const QString &prefix, int number, int count);

    /// Throws std::invalid_argument with UserRegistry's Chinese sentence when the names or the password
    /// break its rules (nothing is written then). `progress` hears the names done so far after each batch.
    static Outcome add(World &world, const QString &prefix, int count, const QString &password, bool vip,
                       const std::function<void(int done)> &progress = {});
};

} // namespace sim
