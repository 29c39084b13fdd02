/*
 * Turns a Quote, whose money values are whole fen, into the service's record and into a one-line
 * text form, and turns that text back into a record. Money values go through Formatting::fenText,
 * while volumes are written as plain integers. toText and fromText share one field order: ten
 * single fields, four runs of five order-book levels, then the time, 31 fields in all. fromText
 * checks the fields and copies their text into the record's decimals; it does not rebuild a Quote.
 */
#include "QuoteRecords.h"

#include "Formatting.h"

using namespace Qt::StringLiterals;
using NS_service::TXSDecimal;

namespace sim {

namespace {
TXSDecimal price(qint64 fen)
{
    return TXSDecimal(Formatting::fenText(fen));
}
// Volumes are whole counts, so they are written without fen formatting.
TXSDecimal count(qint64 value)
{
    return TXSDecimal(QString::number(value));
}

// prices chooses fen formatting for the price levels; volume levels go through count().
QList<TXSDecimal> levels(const std::array<qint64, 5> &values, bool prices)
{
    QList<TXSDecimal> list;
    for (qint64 value : values) {
        list.append(prices ? price(value) : count(value));
    }
    return list;
}
} // namespace

NS_service::STRUCTExV3 QuoteRecords::toRecord(const Quote &quote)
{
    NS_service::STRUCTExV3 record;
    record.m_time = NS_service::TXSDateTime::fromDateTime(quote.time);
    record.m_wMarket = quote.market;
    record.m_szLabel = quote.code;
    record.m_szName = quote.name;
    record.m_fLastClose = price(quote.prevCloseFen);
    record.m_fOpen = price(quote.openFen);
    record.m_fHigh = price(quote.highFen);
    record.m_fLow = price(quote.lowFen);
    record.m_fNewPrice = price(quote.lastFen);
    record.m_fVolume = count(quote.volume);
    // The traded amount is a money value, so it is formatted like a price.
    record.m_fAmount = price(quote.amountFen);
    record.m_fBuyPrice = levels(quote.bidPriceFen, true);
    record.m_fBuyVolume = levels(quote.bidVolume, false);
    record.m_fSellPrice = levels(quote.askPriceFen, true);
    record.m_fSellVolume = levels(quote.askVolume, false);
    return record;
}

QString QuoteRecords::toText(const Quote &quote)
{
    // These are fields 0 to 9; the loops add fields 10 to 29, and the time becomes field 30, which
    // is the 31 that fromText requires.
    QStringList fields{quote.code,
                       quote.name,
                       quote.market,
                       Formatting::fenText(quote.prevCloseFen),
                       Formatting::fenText(quote.openFen),
                       Formatting::fenText(quote.highFen),
                       Formatting::fenText(quote.lowFen),
                       Formatting::fenText(quote.lastFen),
                       QString::number(quote.volume),
                       Formatting::fenText(quote.amountFen)};
    for (qint64 value : quote.bidPriceFen) {
        fields.append(Formatting::fenText(value));
    }
    for (qint64 value : quote.bidVolume) {
        fields.append(QString::number(value));
    }
    for (qint64 value : quote.askPriceFen) {
        fields.append(Formatting::fenText(value));
    }
    for (qint64 value : quote.askVolume) {
        fields.append(QString::number(value));
    }
    fields.append(quote.time.toString(Qt::ISODate));
    return fields.join(u',');
}

std::optional<NS_service::STRUCTExV3> QuoteRecords::fromText(const QString &text)
{
    const QStringList fields = text.trimmed().split(u',');
    if (fields.size() != 31) {
        return std::nullopt;
    }
    // Every figure must read back as a number of its kind.
    for (int i = 3; i < 30; ++i) {
        if (!Formatting::parseFen(fields[i])) {
            return std::nullopt;
        }
    }
    const QDateTime time = QDateTime::fromString(fields[30], Qt::ISODate);
    if (!time.isValid()) {
        return std::nullopt;
    }
    NS_service::STRUCTExV3 record;
    record.m_time = NS_service::TXSDateTime::fromDateTime(time);
    record.m_szLabel = fields[0];
    record.m_szName = fields[1];
    record.m_wMarket = fields[2];
    // The checked text is copied as it stands, not reformatted, so the record carries the exact
    // digits of the line.
    record.m_fLastClose = TXSDecimal(fields[3]);
    record.m_fOpen = TXSDecimal(fields[4]);
    record.m_fHigh = TXSDecimal(fields[5]);
    record.m_fLow = TXSDecimal(fields[6]);
    record.m_fNewPrice = TXSDecimal(fields[7]);
    record.m_fVolume = TXSDecimal(fields[8]);
    record.m_fAmount = TXSDecimal(fields[9]);
    // slice(10) takes fields 10 to 14, the bid prices; 15, 20 and 25 start the other three runs.
    auto slice = [&](int from) {
        QList<TXSDecimal> list;
        for (int i = from; i < from + 5; ++i) {
            list.append(TXSDecimal(fields[i]));
        }
        return list;
    };
    record.m_fBuyPrice = slice(10);
    record.m_fBuyVolume = slice(15);
    record.m_fSellPrice = slice(20);
    record.m_fSellVolume = slice(25);
    return record;
}

} // namespace sim
