// The quote panel: texts as received, the time in exchange time, the zero rule and colours of the levels,
// clearing on any fault, and the values as a screen reader reads them (the account's cash too).
#include "ClientContext.h"
#include "LocalZone.h"
#include "TFrameBuy.h"
#include "TFrameBuypre.h"
#include "TFrameHangQingBase.h"

#include <QAccessible>
#include <QLabel>

#include <gtest/gtest.h>


using namespace Qt::StringLiterals;
using NS_service::STRUCTExV3;
using NS_service::TXSDateTime;
using NS_service::TXSDecimal;

namespace {

// Exercises TFrameHangQingBase with a hand-built quote, and the cash label of two order panes.
// Labels are found by object name and judged by their text and WindowText palette colour.
// expectCleared is the shape after any fault: every value label shows a dash and every price level
// is black. Level prices are coloured against the previous close: above it red, below it green,
// equal to it black.
const QColor Red(255, 0, 0);
const QColor Green(0, 128, 0);
const QColor Black(0, 0, 0);

// Wraps each text unchanged, so the panel receives the exact strings the tests later expect to
// see, trailing zeros included.
QList<TXSDecimal> decimals(const QStringList &texts)
{
    QList<TXSDecimal> out;
    for (const QString &text : texts) {
        out.append(TXSDecimal(text));
    }
    return out;
}

// Previous close 10.48; asks 10.50 10.49 10.48 10.52 10.53, bids 10.47 down to 10.43.
STRUCTExV3 sampleQuote()
{
    STRUCTExV3 quote;
    // Sent with the +08:00 offset, so the shown time is the same wall-clock time.
    quote.m_time = TXSDateTime(u"2026-12-09T10:00:00+08:00"_s);
    quote.m_szLabel = u"600000"_s;
    quote.m_szName = u"浦发银行"_s;
    quote.m_fLastClose = TXSDecimal(u"10.48"_s);
    quote.m_fOpen = TXSDecimal(u"10.450"_s);
    quote.m_fHigh = TXSDecimal(u"10.60"_s);
    quote.m_fLow = TXSDecimal(u"10.40"_s);
    quote.m_fNewPrice = TXSDecimal(u"10.49"_s);
    quote.m_fVolume = TXSDecimal(u"123400"_s);
    quote.m_fAmount = TXSDecimal(u"1294566.00"_s);
    quote.m_fSellPrice = decimals({u"10.50"_s, u"10.49"_s, u"10.48"_s, u"10.52"_s, u"10.53"_s});
    quote.m_fSellVolume = decimals({u"100"_s, u"200"_s, u"300"_s, u"400"_s, u"500"_s});
    quote.m_fBuyPrice = decimals({u"10.47"_s, u"10.46"_s, u"10.45"_s, u"10.44"_s, u"10.43"_s});
    quote.m_fBuyVolume = decimals({u"600"_s, u"700"_s, u"800"_s, u"900"_s, u"1000"_s});
    return quote;
}

class QuotePanelTest : public ::testing::Test
{
protected:
    QString text(const char *name) const { return label(name)->text(); }
    // The colour the label paints its text in, read from its palette.
    QColor colour(const char *name) const { return label(name)->palette().color(QPalette::WindowText); }
    QLabel *label(const char *name) const
    {
        // A missing name is reported but still returns null to the caller.
        QLabel *found = panel.findChild<QLabel *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    void expectCleared() const
    {
        for (const char *name : {"label_time", "label_last", "label_open", "label_High", "label_Low", "label_New",
                                 "label_Volume", "label_Amount"}) {
            EXPECT_EQ(text(name), u"-"_s) << name;
        }
        for (const QString &side : {u"sell"_s, u"buy"_s}) {
            for (int level = 1; level <= 5; ++level) {
                // Builds names such as label_sell1 and label_buy_volume5 for each side and level.
                const QString price = u"label_"_s + side + QString::number(level);
                const QString volume = u"label_"_s + side + u"_volume"_s + QString::number(level);
                EXPECT_EQ(text(price.toLatin1().constData()), u"-"_s) << price.toStdString();
                EXPECT_EQ(colour(price.toLatin1().constData()), Black) << price.toStdString();
                EXPECT_EQ(text(volume.toLatin1().constData()), u"-"_s) << volume.toStdString();
            }
        }
    }

    // A new panel per test, since gtest constructs the fixture once for each test.
    TFrameHangQingBase panel;
};

} // namespace

TEST_F(QuotePanelTest, StartsWithDashesAndAnEmptyTime)
{
    EXPECT_EQ(panel.size(), QSize(297, 198));
    // Before any quote the time is empty, while the value labels show dashes.
    EXPECT_EQ(text("label_time"), QString());
    EXPECT_EQ(text("label_sell5"), u"-"_s);
    EXPECT_EQ(text("label_buy_volume1"), u"-"_s);
    EXPECT_EQ(text("Label015"), u"卖一"_s);
    EXPECT_EQ(colour("label_New"), Red);
    EXPECT_EQ(colour("Label018"), QColor(0, 0, 255));
}

TEST_F(QuotePanelTest, ShowsTheTextsAsReceivedWithExchangeTimeAndLevelColours)
{
    panel.ShowQuote(sampleQuote());
    EXPECT_EQ(text("label_time"), u"2026-12-09 10:00:00"_s);
    EXPECT_EQ(text("label_last"), u"10.48"_s);
    // Shown exactly as received, so "10.450" keeps its third decimal.
    EXPECT_EQ(text("label_open"), u"10.450"_s);
    EXPECT_EQ(text("label_Amount"), u"1294566.00"_s);
    EXPECT_EQ(text("label_sell1"), u"10.50"_s);
    EXPECT_EQ(text("label_sell5"), u"10.53"_s);
    EXPECT_EQ(text("label_sell_volume3"), u"300"_s);
    EXPECT_EQ(text("label_buy1"), u"10.47"_s);
    EXPECT_EQ(text("label_buy_volume5"), u"1000"_s);
    EXPECT_EQ(colour("label_sell1"), Red);
    EXPECT_EQ(colour("label_sell2"), Red);
    // Equal to the 10.48 close, so black; the two asks above it are red and the bid below it
    // green.
    EXPECT_EQ(colour("label_sell3"), Black);
    EXPECT_EQ(colour("label_buy1"), Green);
    EXPECT_EQ(colour("label_sell_volume1"), Black) << "volumes are never coloured";
    // The open is red even though 10.450 is below the close, so the level rule does not apply to
    // it.
    EXPECT_EQ(colour("label_open"), Red);
}

TEST_F(QuotePanelTest, TimeIsTheExchangesWhateverOffsetTheSenderWrote)
{
    struct Case
    {
        const char *name;
        QString sent;
        QString shown;
    };
    // Each sent instant is 15:00 at +08:00. For example, 02:00 at -05:00 is 07:00 UTC, which is
    // 15:00 at +08:00. 17:30 UTC becomes 01:30 on the next day, and fraction digits are dropped,
    // not rounded up.
    const Case cases[] = {
        {"China time", u"2026-12-09T15:00:00+08:00"_s, u"2026-12-09 15:00:00"_s},
        {"UTC", u"2026-12-09T07:00:00Z"_s, u"2026-12-09 15:00:00"_s},
        {"no offset is exchange time", u"2026-12-09T15:00:00"_s, u"2026-12-09 15:00:00"_s},
        {"New York", u"2026-12-09T02:00:00-05:00"_s, u"2026-12-09 15:00:00"_s},
        {"a UTC evening is the next exchange morning", u"2026-12-09T17:30:00Z"_s, u"2026-12-10 01:30:00"_s},
        {"fraction digits", u"2026-12-09T07:00:00.9999999Z"_s, u"2026-12-09 15:00:00"_s},
        // 02:30 does not exist in New York that day (clocks go from 02:00 to 03:00); it does in China.
        {"no offset, in a local daylight-saving gap", u"2026-03-08T02:30:00"_s, u"2026-03-08 02:30:00"_s},
    };
    // Held for the loop so the cases run with New York as the local zone; a time with no offset
    // must not be read in that zone.
    const LocalZone newYork("America/New_York");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        STRUCTExV3 quote = sampleQuote();
        quote.m_time = TXSDateTime(c.sent);
        panel.ShowQuote(quote);
        EXPECT_EQ(text("label_time"), c.shown);
    }
}

TEST_F(QuotePanelTest, AScreenReaderReadsEachValueAndItsTitle)
{
    panel.ShowQuote(sampleQuote());
    struct Case
    {
        const char *label;
        QString name;
        QString description;
    };
    const Case cases[] = {
        {"label_time", u"2026-12-09 10:00:00"_s, u"时刻"_s},
        {"label_last", u"10.48"_s, u"昨收"_s},
        {"label_open", u"10.450"_s, u"今开"_s},
        {"label_New", u"10.49"_s, u"最新"_s},
        {"label_Volume", u"123400"_s, u"成交量"_s},
        {"label_Amount", u"1294566.00"_s, u"成交额"_s},
        {"label_sell1", u"10.50"_s, u"卖一价格"_s},
        {"label_sell_volume1", u"100"_s, u"卖一数量"_s},
        {"label_sell5", u"10.53"_s, u"卖五价格"_s},
        {"label_buy1", u"10.47"_s, u"买一价格"_s},
        {"label_buy_volume3", u"800"_s, u"买三数量"_s},
        {"label_buy5", u"10.43"_s, u"买五价格"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(label(c.label));
        ASSERT_TRUE(reader);
        // The accessible name is the shown value and the description is the caption, so a reader
        // announces both.
        EXPECT_EQ(reader->role(), QAccessible::StaticText);
        EXPECT_EQ(reader->text(QAccessible::Name), c.name);
        EXPECT_EQ(reader->text(QAccessible::Description), c.description);
    }

    // The name follows the value: the next quote, then the cleared panel.
    QAccessibleInterface *ask1 = QAccessible::queryAccessibleInterface(label("label_sell1"));
    STRUCTExV3 quote = sampleQuote();
    (*quote.m_fSellPrice)[0] = TXSDecimal(u"10.55"_s);
    panel.ShowQuote(quote);
    EXPECT_EQ(ask1->text(QAccessible::Name), u"10.55"_s);
    // An empty optional clears the panel, and the name turns to a dash while the caption stays.
    panel.ShowQuote(std::optional<STRUCTExV3>());
    EXPECT_EQ(ask1->text(QAccessible::Name), u"-"_s);
    EXPECT_EQ(ask1->text(QAccessible::Description), u"卖一价格"_s);
}

TEST(CashLabel, AScreenReaderReadsTheAmountWithItsCaption)
{
    // The panes are built on a client whose service address has no listener.
    ClientContext client(ClientContext::closedAddress());
    QLabel status;
    // A failed ASSERT inside the lambda returns only from the lambda, and the next pane is still
    // checked.
    const auto check = [](QWidget &panel, TFrameBase &pane) {
        panel.show(); // captions describe their values on the pane's first show
        QLabel *cash = pane.findChild<QLabel *>(u"Label_ye"_s);
        ASSERT_TRUE(cash);
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(cash);
        ASSERT_TRUE(reader);
        cash->setText(u"100000.00"_s);
        EXPECT_EQ(reader->text(QAccessible::Name), u"100000.00"_s);
        EXPECT_EQ(reader->text(QAccessible::Description), u"账户余额"_s);
        cash->setText(u"98765.43"_s);
        EXPECT_EQ(reader->text(QAccessible::Name), u"98765.43"_s);
    };
    {
        SCOPED_TRACE("real-time buy");
        QWidget panel;
        TFrameBuy pane(&panel, nullptr, &status, client.context);
        check(panel, pane);
    }
    {
        SCOPED_TRACE("pre-order buy");
        QWidget panel;
        TFrameBuypre pane(&panel, nullptr, &status, client.context);
        check(panel, pane);
    }
}

TEST_F(QuotePanelTest, ZeroLevelShowsDashAndIsGreenAgainstAPositiveClose)
{
    STRUCTExV3 quote = sampleQuote();
    (*quote.m_fBuyPrice)[4] = TXSDecimal(u"0.00"_s);
    (*quote.m_fBuyVolume)[4] = TXSDecimal(u"0"_s);
    panel.ShowQuote(quote);
    EXPECT_EQ(text("label_buy5"), u"-"_s);
    EXPECT_EQ(colour("label_buy5"), Green);
    EXPECT_EQ(text("label_buy_volume5"), u"-"_s);
}

TEST_F(QuotePanelTest, ZeroPreviousCloseIsShownAsItsText)
{
    STRUCTExV3 quote = sampleQuote();
    // With a zero close every positive level is above it, so 10.48 turns red instead of black.
    quote.m_fLastClose = TXSDecimal(u"0"_s);
    panel.ShowQuote(quote);
    EXPECT_EQ(text("label_last"), u"0"_s);
    EXPECT_EQ(colour("label_sell3"), Red);
}

TEST_F(QuotePanelTest, AnyFaultClearsTheWholePanel)
{
    // Copies the sample and applies one damaging change to it.
    const auto withFault = [](auto change) {
        STRUCTExV3 quote = sampleQuote();
        change(quote);
        return quote;
    };
    // Any level list that is not five long or is missing, any unreadable number, and any missing
    // or unreadable time clears the whole panel.
    const QList<std::pair<const char *, STRUCTExV3>> cases{
        {"four bids", withFault([](STRUCTExV3 &q) { q.m_fBuyPrice->removeLast(); })},
        {"four ask volumes", withFault([](STRUCTExV3 &q) { q.m_fSellVolume->removeLast(); })},
        {"no bid volumes", withFault([](STRUCTExV3 &q) { q.m_fBuyVolume.reset(); })},
        {"unreadable level", withFault([](STRUCTExV3 &q) { (*q.m_fSellPrice)[2] = TXSDecimal(u"1O.48"_s); })},
        {"unreadable close", withFault([](STRUCTExV3 &q) { q.m_fLastClose = TXSDecimal(u"--"_s); })},
        {"no time", withFault([](STRUCTExV3 &q) { q.m_time = TXSDateTime(); })},
        {"unreadable time", withFault([](STRUCTExV3 &q) { q.m_time = TXSDateTime(u"yesterday"_s); })},
    };
    for (const auto &[name, quote] : cases) {
        SCOPED_TRACE(name);
        // A good quote is shown first and checked red, so the clearing is proven to undo a filled
        // panel.
        panel.ShowQuote(sampleQuote());
        ASSERT_EQ(colour("label_sell1"), Red);
        panel.ShowQuote(quote);
        expectCleared();
    }
    panel.ShowQuote(sampleQuote());
    panel.ShowQuote(std::optional<STRUCTExV3>());
    expectCleared();
    panel.ShowQuote(sampleQuote());
    // The pointer overload treats null like an empty optional.
    panel.ShowQuote(static_cast<const STRUCTExV3 *>(nullptr));
    expectCleared();
}
