// The xs:decimal and xs:dateTime values: decimal text never carries an exponent, and a time without an
// offset is read in the zone the caller names, whatever this machine's own zone.
#include "LocalZone.h"
#include "TXSDateTime.h"
#include "TXSDecimal.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace NS_service;
using namespace Qt::StringLiterals;

namespace {

// xs:decimal lexical space: an optional sign, digits, an optional point with digits; no exponent.
bool isXsDecimal(const QString &text)
{
    static const QRegularExpression decimal(u"^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"_s);
    return decimal.match(text).hasMatch();
}

} // namespace

TEST(DecimalText, IsPlainDecimalTextThatReadsBackToTheSameValue)
{
    struct Case
    {
        double value;
        QString text;
    };
    const Case cases[] = {
        {10.5, u"10.5"_s},
        {10.0, u"10"_s},
        {0.01, u"0.01"_s},
        {12.34, u"12.34"_s},
        // 'g' notation writes these three with an exponent.
        {100000.0, u"100000"_s},
        {1000000.0, u"1000000"_s},
        {0.00001, u"0.00001"_s},
        {-100000.0, u"-100000"_s},
        {1e21, u"1000000000000000000000"_s},
        {1.5e-10, u"0.00000000015"_s},
        {123456789.12, u"123456789.12"_s},
        {0.0, u"0"_s},
        // The shortest text of the double nearest 0.3 that 0.1 + 0.2 is not.
        {0.1 + 0.2, u"0.30000000000000004"_s},
    };
    const QLocale saved;
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.text.toStdString() + " in " + locale.name().toStdString());
            const TXSDecimal decimal = TXSDecimal::fromDouble(c.value);
            EXPECT_EQ(decimal.text(), c.text);
            bool ok = false;
            EXPECT_EQ(decimal.toDouble(&ok), c.value);
            EXPECT_TRUE(ok);
        }
    }
    QLocale::setDefault(saved);

    // Every power of ten a price or an amount can take, and values just beside them.
    for (int exponent = -12; exponent <= 22; ++exponent) {
        for (const double factor : {1.0, 1.5, 9.99}) {
            const double value = factor * std::pow(10.0, exponent);
            const QString text = TXSDecimal::fromDouble(value).text();
            EXPECT_TRUE(isXsDecimal(text)) << text.toStdString();
            EXPECT_EQ(text.toDouble(), value) << text.toStdString();
        }
    }
}

TEST(DecimalText, NotANumberHasNoDecimalText)
{
    for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity()}) {
        EXPECT_TRUE(TXSDecimal::fromDouble(value).isEmpty()) << value;
    }
}

TEST(DateTimeZones, ATimeWithoutOffsetIsReadInTheZoneTheCallerNames)
{
    const QTimeZone china(8 * 3600);
    struct Case
    {
        const char *name;
        QString text;
        // The instant in UTC, or invalid when the text is no time.
        QDateTime utc;
    };
    const Case cases[] = {
        {"China offset", u"2026-12-09T15:00:00+08:00"_s, QDateTime(QDate(2026, 12, 9), QTime(7, 0), QTimeZone::utc())},
        {"UTC", u"2026-12-09T07:00:00Z"_s, QDateTime(QDate(2026, 12, 9), QTime(7, 0), QTimeZone::utc())},
        {"another offset", u"2026-12-09T02:00:00-05:00"_s,
         QDateTime(QDate(2026, 12, 9), QTime(7, 0), QTimeZone::utc())},
        {"no offset", u"2026-12-09T15:00:00"_s, QDateTime(QDate(2026, 12, 9), QTime(7, 0), QTimeZone::utc())},
        {"no offset, seven fraction digits", u"2026-12-09T15:00:00.1234567"_s,
         QDateTime(QDate(2026, 12, 9), QTime(7, 0, 0, 123), QTimeZone::utc())},
        // Cut to the millisecond: a time just before the close is not the close.
        {"fraction cut, not rounded up", u"2026-12-09T14:59:59.9999999+08:00"_s,
         QDateTime(QDate(2026, 12, 9), QTime(6, 59, 59, 999), QTimeZone::utc())},
        // 02:30 on this day does not exist in Berlin (clocks go from 02:00 to 03:00); it does in China.
        {"no offset, in a local daylight-saving gap", u"2026-03-29T02:30:00"_s,
         QDateTime(QDate(2026, 3, 28), QTime(18, 30), QTimeZone::utc())},
        {"unreadable", u"yesterday"_s, QDateTime()},
        {"unreadable with offset", u"2026-13-09T15:00:00+08:00"_s, QDateTime()},
        {"empty", QString(), QDateTime()},
    };
    const LocalZone berlin("Europe/Berlin");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QDateTime value = TXSDateTime(c.text).toDateTime(china);
        EXPECT_EQ(value.isValid(), c.utc.isValid());
        if (c.utc.isValid()) {
            EXPECT_EQ(value.toUTC(), c.utc);
        }
    }
    // Local reading is unchanged: without an offset the text is this machine's time.
    EXPECT_EQ(TXSDateTime(u"2026-12-09T15:00:00"_s).toLocalDateTime().toUTC(),
              QDateTime(QDate(2026, 12, 9), QTime(14, 0), QTimeZone::utc()));
}
