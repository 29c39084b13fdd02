/*
 * Validates, stores, lists and deletes the ticker's announcements, each through one database
 * transaction. add reduces the text to one line and checks its length and the address before it
 * opens a write, so a rejected announcement never reaches the table. list returns rows in id
 * order, which is the order they were added, and remove reports whether a row went.
 */
#include "AnnouncementBoard.h"

#include "Database.h"

#include <QUrl>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace sim {

qint64 AnnouncementBoard::add(Database &db, const QString &text, const QString &url, const QDateTime &created)
{
    // The ticker shows a single line.
    const QString line = text.simplified();
    if (line.isEmpty()) {
        throw std::invalid_argument("the announcement has no text");
    }
    // The length is counted after simplification, so surrounding and repeated blanks do not count
    // against the limit.
    if (line.size() > MaxTextLength) {
        throw std::invalid_argument(
            u"the announcement is longer than %1 characters"_s.arg(MaxTextLength).toStdString());
    }
    const QString address = url.trimmed();
    if (!address.isEmpty()) {
        // StrictMode makes malformed addresses fail to parse instead of being silently corrected.
        const QUrl parsed(address, QUrl::StrictMode);
        const QString scheme = parsed.scheme().toLower();
        if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != u"http"_s && scheme != u"https"_s)) {
            throw std::invalid_argument(u"'%1' is no http:// or https:// address"_s.arg(address).toStdString());
        }
    }
    return db.write([&](Transaction &tx) {
        // An empty address is stored as empty text, which clients take as a line with no link.
        tx.prepare("INSERT INTO announcements (text, url, created) VALUES (?, ?, ?)")
            .bindAll(line, address, created.toString(Qt::ISODate))
            .run();
        return tx.lastInsertId();
    });
}

std::vector<AnnouncementBoard::Announcement> AnnouncementBoard::list(Database &db)
{
    return db.read([](Transaction &tx) {
        std::vector<Announcement> found;
        Statement rows = tx.prepare("SELECT id, text, url, created FROM announcements ORDER BY id");
        while (rows.step()) {
            found.push_back({rows.int64(0), rows.text(1), rows.text(2), rows.text(3)});
        }
        return found;
    });
}

bool AnnouncementBoard::remove(Database &db, qint64 id)
{
    return db.write([&](Transaction &tx) {
        tx.prepare("DELETE FROM announcements WHERE id = ?").bindAll(id).run();
        // No matched row leaves changes() at 0, so an unknown id returns false.
        return tx.changes() > 0;
    });
}

} // namespace sim
