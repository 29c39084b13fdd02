#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace sim {

struct World;

/// The files GetFileData hands out: only those inside one folder, the "files" folder beside the database.
/// Names come from the network, so anything that could leave the folder (a "..", an absolute path, a
/// link pointing outside) is refused.
class ServedFiles
{
public:
    static constexpr qint64 MaxBytes = 16 * 1024 * 1024;

    /// The served folder; empty for a database that lives in memory.
    static QString root(World &world);
    /// The file `path`/`name` inside `root` ("\" counts as "/"); nullopt when the names are refused.
    static std::optional<QString> resolve(const QString &root, const QString &path, const QString &name);
    /// The bytes of an existing file; empty for a missing or too large file.
    static QByteArray read(const QString &file);
};

} // namespace sim
