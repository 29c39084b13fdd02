/*
 * Shows one quote as a five-level order book plus the day's summary, using child labels found by
 * object name at run time. The constructor styles the frame and gives each value label its colour
 * and an accessible description. ShowQuote builds a complete Filled record of texts and colours
 * through fill and fillSide. It writes the labels only when every part converts; otherwise it
 * calls clear, so a half-filled book is not left on screen. The label names here must match the
 * form's object names, since label() returns whatever findChild finds.
 */
#include "TFrameHangQingBase.h"

#include "ui_TFrameHangQingBase.h"

#include "Accessibility.h"

#include <QFontDatabase>
#include <QHash>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using NS_service::STRUCTExV3;
using NS_service::TXSDecimal;

namespace {

// Frame background and the fixed text colours used by the constructor and clear; level prices get
// their colour from levelColour instead.
const QColor Cream(255, 251, 240);
const QColor TitleBlue(0, 0, 255);
const QColor SummaryRed(255, 0, 0);
const QColor Black(0, 0, 0);
// The exchange's clock, China time: UTC+8 all year, with no daylight saving.
const QTimeZone ExchangeTime(8 * 3600);

// Title labels the constructor paints TitleBlue.
const char *const TitleNames[] = {"Label001", "Label002", "Label003", "Label004", "Label005", "Label006", "Label007",
                                  "Label008", "Label009", "Label010", "Label011", "Label012", "Label013", "Label014",
                                  "Label015", "Label018", "Label019", "Label020", "Label021", "Label022"};
// Summary values with their titles.
const char *const SummaryNames[][2] = {
    {"label_time", "Label005"}, {"label_last", "Label001"},   {"label_open", "Label006"},   {"label_High", "Label002"},
    {"label_Low", "Label007"},  {"label_Volume", "Label004"}, {"label_Amount", "Label008"}, {"label_New", "Label003"}};

// Object name of a level's price label, a side prefix plus the level: ask level 3 gives
// "label_sell3", bid level 1 gives "label_buy1".
QString levelPriceName(bool ask, int level)
{
    return (ask ? u"label_sell"_s : u"label_buy"_s) + QString::number(level);
}

// Object name of a level's volume label: ask level 2 gives "label_sell_volume2", bid level 5 gives
// "label_buy_volume5".
QString levelVolumeName(bool ask, int level)
{
    return (ask ? u"label_sell_volume"_s : u"label_buy_volume"_s) + QString::number(level);
}

// Changes only the WindowText role on a copy of the label's palette; its other roles stay as they
// were.
void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
}

// What the panel will show, worked out in full before any label changes.
struct Filled
{
    // Keyed by label object name. Only level prices get an entry in colours, so every other label
    // keeps the colour the constructor gave it.
    QHash<QString, QString> texts;
    QHash<QString, QColor> colours;
};

// One side's five levels; false when the side cannot be shown.
bool fillSide(Filled &filled, bool ask, double lastClose, const std::optional<QList<TXSDecimal>> &prices,
              const std::optional<QList<TXSDecimal>> &volumes)
{
    // Levels run from 5 down to 1, each read at index level-1. The first pass, at level 5, already
    // rejects an absent or shorter-than-five list, so a short side fails before any of its text is
    // added.
    for (int level = 5; level >= 1; --level) {
        if (!prices || prices->size() < level) {
            return false;
        }
        bool ok = false;
        const TXSDecimal &price = prices->at(level - 1);
        // A level that is no number fails the whole side, and with it the whole quote.
        const double value = price.toDouble(&ok);
        if (!ok) {
            return false;
        }
        // A zero price shows as "-" but is still coloured against lastClose; with a positive close
        // it comes out green.
        filled.texts.insert(levelPriceName(ask, level), value != 0.0 ? price.text() : u"-"_s);
        filled.colours.insert(levelPriceName(ask, level), TFrameHangQingBase::levelColour(lastClose, value));
    }
    // Volumes follow the same rules but take no colour; they keep the black the constructor gave
    // them.
    for (int level = 5; level >= 1; --level) {
        if (!volumes || volumes->size() < level) {
            return false;
        }
        bool ok = false;
        const TXSDecimal &volume = volumes->at(level - 1);
        const double value = volume.toDouble(&ok);
        if (!ok) {
            return false;
        }
        filled.texts.insert(levelVolumeName(ask, level), value != 0.0 ? volume.text() : u"-"_s);
    }
    return true;
}

// Returns nullopt on an invalid time, a previous close that is no number, or a side that fillSide
// rejects. The summary values are copied as the decimals' own text, not reformatted.
std::optional<Filled> fill(const STRUCTExV3 &quote)
{
    // The market is read in its own time, whatever offset the sender wrote; a time without one is already
    // exchange time.
    const QDateTime time = quote.m_time.toDateTime(ExchangeTime);
    if (!time.isValid()) {
        return std::nullopt;
    }
    // lastClose is the base every level price is coloured against.
    bool ok = false;
    const double lastClose = quote.m_fLastClose.toDouble(&ok);
    if (!ok) {
        return std::nullopt;
    }
    Filled filled;
    filled.texts.insert(u"label_last"_s, quote.m_fLastClose.text());
    // Converting again to ExchangeTime shows the exchange clock even when the sender wrote another
    // offset; for example, 02:00 UTC is shown as 10:00.
    filled.texts.insert(u"label_time"_s, time.toTimeZone(ExchangeTime).toString(u"yyyy-MM-dd HH:mm:ss"_s));
    filled.texts.insert(u"label_open"_s, quote.m_fOpen.text());
    filled.texts.insert(u"label_High"_s, quote.m_fHigh.text());
    filled.texts.insert(u"label_Low"_s, quote.m_fLow.text());
    filled.texts.insert(u"label_New"_s, quote.m_fNewPrice.text());
    filled.texts.insert(u"label_Volume"_s, quote.m_fVolume.text());
    filled.texts.insert(u"label_Amount"_s, quote.m_fAmount.text());
    // Asks are filled first. A failure on either side drops the whole record, so nothing already
    // added reaches a label.
    if (!fillSide(filled, true, lastClose, quote.m_fSellPrice, quote.m_fSellVolume) ||
        !fillSide(filled, false, lastClose, quote.m_fBuyPrice, quote.m_fBuyVolume)) {
        return std::nullopt;
    }
    return filled;
}

} // namespace

TFrameHangQingBase::TFrameHangQingBase(QWidget *parent)
    : QFrame(parent), m_ui(std::make_unique<Ui::TFrameHangQingBase>())
{
    m_ui->setupUi(this);

    QPalette colours = palette();
    colours.setColor(QPalette::Window, Cream);
    setPalette(colours);
    QFont labelFont = font();
    // Tahoma is used only when it is installed; otherwise the inherited family stays, at the same
    // 8-point size.
    if (QFontDatabase::families().contains(u"Tahoma"_s, Qt::CaseInsensitive)) {
        labelFont.setFamily(u"Tahoma"_s);
    }
    labelFont.setPointSize(8);
    setFont(labelFont);
    // A full date and time is wider than its column in most fonts other than the narrow one it was laid out
    // for; one point less keeps the seconds visible without moving the book.
    QFont timeFont = labelFont;
    timeFont.setPointSize(7);
    m_ui->label_time->setFont(timeFont);

    for (const char *name : TitleNames) {
        setTextColour(label(QString::fromLatin1(name)), TitleBlue);
    }
    // A screen reader reads each value as the figure shown, its title ("卖一价格") as the description.
    for (const auto &pair : SummaryNames) {
        // pair[0] is the value label; the text of the title label pair[1] becomes its description.
        QLabel *value = label(QString::fromLatin1(pair[0]));
        setTextColour(value, SummaryRed);
        Accessibility::describeValue(value, label(QString::fromLatin1(pair[1]))->text());
    }
    for (bool ask : {true, false}) {
        for (int level = 1; level <= 5; ++level) {
            // The side is 卖 or 买 plus the numeral taken at index level-1 of a five-character
            // string: bid level 2 gives "买二", so its price is described as "买二价格".
            const QString side = (ask ? u"卖"_s : u"买"_s) + QString(u"一二三四五"_s.at(level - 1));
            QLabel *price = label(levelPriceName(ask, level));
            setTextColour(price, Black);
            Accessibility::describeValue(price, side + u"价格"_s);
            QLabel *volume = label(levelVolumeName(ask, level));
            setTextColour(volume, Black);
            Accessibility::describeValue(volume, side + u"数量"_s);
        }
    }
}

TFrameHangQingBase::~TFrameHangQingBase() = default;

// Searches all descendants by object name, so each name must be unique within the panel.
QLabel *TFrameHangQingBase::label(const QString &name) const
{
    return findChild<QLabel *>(name);
}

// Compares raw doubles, so only an exactly equal price is black; for example, a close of 10.00 and
// a price of 10.01 gives red.
QColor TFrameHangQingBase::levelColour(double lastClose, double price)
{
    if (lastClose < price) {
        return QColor(255, 0, 0);
    }
    if (lastClose > price) {
        return QColor(0, 128, 0);
    }
    return QColor(0, 0, 0);
}

// Volumes are reset to "-" but not recoloured, since this panel only ever paints them black.
void TFrameHangQingBase::clear()
{
    for (const auto &pair : SummaryNames) {
        label(QString::fromLatin1(pair[0]))->setText(u"-"_s);
    }
    for (bool ask : {true, false}) {
        for (int level = 1; level <= 5; ++level) {
            QLabel *price = label(levelPriceName(ask, level));
            price->setText(u"-"_s);
            setTextColour(price, Black);
            label(levelVolumeName(ask, level))->setText(u"-"_s);
        }
    }
}

// Forwards to the pointer overload, passing null when the optional is empty.
void TFrameHangQingBase::ShowQuote(const std::optional<STRUCTExV3> &quote)
{
    ShowQuote(quote ? &*quote : nullptr);
}

void TFrameHangQingBase::ShowQuote(const STRUCTExV3 *quote)
{
    // A null quote and a quote that fill rejects end the same way, in clear().
    const std::optional<Filled> filled = quote ? fill(*quote) : std::nullopt;
    if (!filled) {
        clear();
        return;
    }
    // Labels change only after the whole record is built. A full record holds all eight summary
    // and twenty level labels, so no label keeps text from an earlier quote; colours are applied
    // after the texts.
    for (auto it = filled->texts.cbegin(); it != filled->texts.cend(); ++it) {
        label(it.key())->setText(it.value());
    }
    for (auto it = filled->colours.cbegin(); it != filled->colours.cend(); ++it) {
        setTextColour(label(it.key()), it.value());
    }
}
