#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

namespace sim {

class Database;

/// The announcements the clients' ticker scrolls: one line of text each, optionally with a web address that
/// opens when the line is clicked. The operator adds and removes them with simserver's commands.
class AnnouncementBoard
{
public:
    /// Longest text accepted, in characters.
    static constexpr int MaxTextLength = 200;

    struct Announcement
    {
        qint64 id = 0;
        QString text;
        QString url;
        QString created;
    };

    /// Stores one announcement and returns its id. The text is made one line (runs of white space become one
    /// blank); throws std::invalid_argument when it is then empty or too long, or when url is neither empty
    /// nor an absolute http or https address.
    static qint64 add(Database &db, const QString &text, const QString &url, const QDateTime &created);
    /// Every announcement, oldest first.
    static std::vector<Announcement> list(Database &db);
    /// False when there is no announcement with this id.
    static bool remove(Database &db, qint64 id);
};

} // namespace sim
