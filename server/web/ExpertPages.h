#pragma once

// The front's handler interface; the engine does not link the front, it only implements the interface.
#include "IRequestHandler.h"
#include "PageSnapshot.h"
#include "World.h"

#include <QList>
#include <QString>

namespace sim {

/// /gaoshou/chigu.html "高手持股": what the best accounts hold now, the page the holdings pane links to.
/// The best accounts are the public ones holding shares, ordered by their total return (gain since opening
/// over what was put in: the opening capital plus recharges), as the ranking operations compute it through
/// AccountFigures. The page shows only what those operations reveal anyway (user and account names and the
/// figures) and the holdings at the clock's last prices. Accounts whose owners charge for viewing, and
/// accounts that are not public, are left out. No such account gives a "暂无数据" section.
class ExpertPages : public IRequestHandler
{
public:
    static constexpr int ListLength = 10;

    explicit ExpertPages(World &world) : m_world(world) {}

    bool handle(const HttpRequest &request, HttpResponse &response) override;

private:
    struct Holding
    {
        QString code, name;
        qint64 quantity = 0;
        qint64 costFen = 0; ///< the whole position's cost, fees included
        qint64 lastFen = 0; ///< 0 without a price at the clock
    };
    struct Expert
    {
        qint64 accountId = 0;
        QString userName, accountName;
        qint64 gainFen = 0; ///< since opening, recharges taken off
        qint64 baseFen = 0; ///< opening capital plus recharges
        QList<Holding> holdings;
    };

    QList<Expert> experts() const;
    QString page() const;

    World &m_world;
    PageSnapshot m_snapshot{m_world};
};

} // namespace sim
