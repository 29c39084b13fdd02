/*
 * Maps a path and a name that arrive from the network to a file inside one served folder. root()
 * picks the folder from the configuration, or else the files folder beside the database. resolve()
 * takes that root and refuses names that could leave it, including through a link. read() takes
 * the resolved path and loads it, with a size cap.
 */
#include "ServedFiles.h"

#include "World.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace sim {

QString ServedFiles::root(World &world)
{
    if (!world.config.filesDir.isEmpty()) {
        return world.config.filesDir;
    }
    const QString database = world.db.path();
    // An empty database path, or one starting with ':', has no folder beside it, so nothing is
    // served.
    if (database.isEmpty() || database.startsWith(u':')) {
        return {};
    }
    return QFileInfo(database).absoluteDir().filePath(u"files"_s);
}

std::optional<QString> ServedFiles::resolve(const QString &root, const QString &path, const QString &name)
{
    if (root.isEmpty()) {
        return std::nullopt;
    }
    QString relative = path.trimmed();
    // Path "docs" and name "a.txt" become "docs/a.txt"; either part given alone is used without a
    // slash.
    if (!relative.isEmpty() && !name.trimmed().isEmpty()) {
        relative += u'/';
    }
    relative += name.trimmed();
    relative.replace(u'\\', u'/');
    // Refusing ':' shuts out drive-letter forms such as C:, and refusing NUL stops a name being
    // cut short at that character.
    if (relative.isEmpty() || relative.startsWith(u'/') || relative.contains(u':') || relative.contains(QChar(0))) {
        return std::nullopt;
    }
    // Empty parts are skipped, so "a//b" resolves to "a/b".
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == u"."_s || part == u".."_s) {
            return std::nullopt;
        }
    }
    // Canonicalising resolves any links in the root itself; an empty result means the folder does
    // not exist.
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty()) {
        return std::nullopt;
    }
    const QString file = canonicalRoot + u'/' + parts.join(u'/');
    // A link inside the folder may still point out of it.
    const QString canonicalFile = QFileInfo(file).canonicalFilePath();
    // A file that does not exist has an empty canonical path and passes this test; read() then
    // returns empty bytes for it.
    if (!canonicalFile.isEmpty() && !canonicalFile.startsWith(canonicalRoot + u'/')) {
        return std::nullopt;
    }
    return file;
}

QByteArray ServedFiles::read(const QString &file)
{
    QFile input(file);
    const QFileInfo info(file);
    // The size is checked before reading, so a file over MaxBytes is never loaded.
    if (!info.isFile() || info.size() > MaxBytes || !input.open(QIODevice::ReadOnly)) {
        return {};
    }
    return input.readAll();
}

} // namespace sim
