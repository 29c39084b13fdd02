#pragma once

// The front's handler interface; the engine does not link the front, it only implements the interface.
#include "IRequestHandler.h"
#include "PageSnapshot.h"
#include "Quote.h"
#include "World.h"

#include <QDate>
#include <QJsonObject>
#include <QString>

#include <mutex>
#include <optional>
#include <vector>

namespace sim {

/// The live quotes pages of the simulated market, as the client's stock panel and the report lists' code
/// links show them:
///   /quote/                 market overview: indices, the composite index's intraday chart, top gainers
///                           and losers, most active
///   /quote/<code>           one stock: last price and change, five-level book, intraday and daily charts
///   /quote/api/overview     the overview as JSON, polled by its page
///   /quote/api/<code>       one stock as JSON (?days=N daily bars, default 250), polled by its page
///   /static/echarts.min.js  the chart library from the web folder's node_modules
/// Prices in the JSON are integer fen, exactly as the market quotes them. The pages carry every figure in
/// their markup, so without the chart library (or without scripts) they still show the numbers and say the
/// chart is unavailable. An unknown code gets a 404 page "没有这只股票：<code>".
class QuotePages : public IRequestHandler
{
public:
    /// One index on the overview, in hundredths of a point.
    struct Index
    {
        QString name;
        qint64 value = 0;
        qint64 previous = 0; ///< at the previous close
        int members = 0;
    };

    static constexpr int DefaultDays = 250; ///< about a year of daily bars
    static constexpr int MaxDays = 1000;

    /// `webDir` holds node_modules/echarts (the server's --web folder).
    QuotePages(World &world, const QString &webDir);

    bool handle(const HttpRequest &request, HttpResponse &response) override;

    /// The overview's indices over `quotes`. Each is the equal-weighted mean of its members' price relatives
    /// to their close on the market's anchor day, scaled to 1000 points there: 明沼综指 takes every stock,
    /// 沪市指数 those listed in Shanghai, 深市指数 those in Shenzhen. Equal weights keep them reproducible
    /// from the quotes alone (the universe carries no share counts); a suspended stock counts at its
    /// previous close.
    static std::vector<Index> indices(const std::vector<Quote> &quotes, const Universe &universe);

private:
    /// Everything but the chart library, as computed for one market step.
    void respond(const QString &path, const QString &daysText, HttpResponse &response) const;
    QJsonObject overviewJson() const;
    /// The composite index through the session of `at`, one point per minute that has begun, the running
    /// minute last (it is the index over `quotes`, the quotes at `at`). Before the open it is the previous
    /// session's whole day. {day, previous, points: [{time "HH:mm", value}]}, values in hundredths.
    QJsonObject compositeIntraday(const QDateTime &at, const std::vector<Quote> &quotes) const;
    /// nullopt for an unknown code.
    std::optional<QJsonObject> stockJson(const QString &code, int days) const;
    QString overviewPage() const;
    QString stockPage(const QJsonObject &stock) const;
    QString chartLibraryFile() const;

    World &m_world;
    QString m_webDir;
    PageSnapshot m_snapshot{m_world};

    /// Finished minutes of the composite index never change, so they are computed once (a pass over every
    /// stock's intraday path) and reused until a later minute or another day is asked for.
    mutable std::mutex m_seriesMutex;
    mutable QDate m_seriesDay;
    mutable std::vector<qint64> m_seriesMinutes;
};

} // namespace sim
