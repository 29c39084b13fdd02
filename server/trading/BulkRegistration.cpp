#include "BulkRegistration.h"

#include "UserRegistry.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

/// Every user name as the database lower-cases it, the way UserRegistry::create compares them.
QSet<QString> takenNames(Transaction &tx)
{
    QSet<QString> taken;
    Statement rows = tx.prepare("SELECT lower(name) FROM users");
    while (rows.step()) {
        taken.insert(rows.text(0));
    }
    return taken;
}

QString sqlLower(Transaction &tx, const QString &text)
{
    Statement lower = tx.prepare("SELECT lower(?)");
    lower.bindAll(text);
    lower.step();
    return lower.text(0);
}

/// hash(password) for each slot, on as many threads as the hasher lets run at once.
std::vector<QString> hashAll(const PasswordHasher &hasher, const QString &password, size_t count)
{
    std::vector<QString> hashes(count);
    std::atomic<size_t> next = 0;
    std::exception_ptr failure;
    std::atomic<bool> failed = false;
    const auto work = [&] {
        for (size_t i = next++; i < count && !failed; i = next++) {
            try {
                hashes[i] = hasher.hash(password);
            } catch (...) {
                if (!failed.exchange(true)) {
                    failure = std::current_exception();
                }
            }
        }
    };
    std::vector<std::thread> threads;
    const size_t workers = std::min<size_t>(count, size_t(PasswordHasher::concurrentLimit()));
    for (size_t i = 1; i < workers; ++i) {
        threads.emplace_back(work);
    }
    work();
    for (std::thread &thread : threads) {
        thread.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    return hashes;
}

} // namespace

QString BulkRegistration::studentName(const QString &prefix, int number, int count)
{
    const int width = std::max<int>(4, int(QString::number(count).size()));
    return prefix + QString::number(number).rightJustified(width, u'0');
}

BulkRegistration::Outcome BulkRegistration::add(World &world, const QString &prefix, int count, const QString &password,
                                                bool vip, const std::function<void(int done)> &progress)
{
    // Every name is the prefix and digits: the first and the longest stand for all of them.
    for (const QString &name : {studentName(prefix, 1, count), studentName(prefix, count, count)}) {
        if (const QString problem = UserRegistry::nameProblem(name); !problem.isEmpty()) {
            throw std::invalid_argument(problem.toStdString());
        }
    }
    if (const QString problem = UserRegistry::passwordProblem(password); !problem.isEmpty()) {
        throw std::invalid_argument(problem.toStdString());
    }

    // Digits have no case, so a name lower-cased is the prefix lower-cased and its number.
    const auto [lowerPrefix, takenBefore] =
        world.db.read([&](Transaction &tx) { return std::pair(sqlLower(tx, prefix), takenNames(tx)); });
    Outcome outcome;
    QStringList names;
    for (int number = 1; number <= count; ++number) {
        if (takenBefore.contains(studentName(lowerPrefix, number, count))) {
            ++outcome.existing;
        } else {
            names.append(studentName(prefix, number, count));
        }
    }

    for (qsizetype start = 0; start < names.size(); start += BatchSize) {
        const QStringList batch = names.mid(start, BatchSize);
        // Hashing is the slow part: done before the database is taken.
        const std::vector<QString> hashes = hashAll(world.hasher, password, size_t(batch.size()));
        // Counted from what the transaction returns: a store may run it again after a conflict.
        const auto created = world.db.write([&](Transaction &tx) {
            // Another registration may have taken a name since: it keeps it.
            const QSet<QString> taken = takenNames(tx);
            std::vector<std::pair<qint64, QString>> inserted;
            for (qsizetype i = 0; i < batch.size(); ++i) {
                if (!taken.contains(lowerPrefix + batch[i].mid(prefix.size()))) {
                    inserted.emplace_back(UserRegistry::insert(world, tx, batch[i], hashes[size_t(i)], vip), batch[i]);
                }
            }
            return inserted;
        });
        outcome.created += int(created.size());
        outcome.existing += int(batch.size() - qsizetype(created.size()));
        outcome.users.insert(outcome.users.end(), created.begin(), created.end());
        if (progress) {
            progress(outcome.created + outcome.existing);
        }
    }
    return outcome;
}

} // namespace sim
