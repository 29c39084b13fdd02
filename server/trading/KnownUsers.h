#pragma once

#include <QHash>
#include <QString>

#include <mutex>
#include <optional>

namespace sim {

/// User ids by name, remembered once looked up: users are never renamed or removed, so the header of
/// every request can be matched without a database read.
class KnownUsers
{
public:
    std::optional<qint64> find(const QString &name) const
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_ids.constFind(name);
        return found == m_ids.cend() ? std::nullopt : std::optional<qint64>(*found);
    }
    void remember(const QString &name, qint64 id)
    {
        std::lock_guard lock(m_mutex);
        m_ids.insert(name, id);
    }

private:
    mutable std::mutex m_mutex;
    QHash<QString, qint64> m_ids;
};

} // namespace sim
