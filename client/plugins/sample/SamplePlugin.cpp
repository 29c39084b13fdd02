// A plug-in with menu-bar buttons and side entries that say what was clicked. Its shape can be changed
// when it is built, so one source serves the demo and the tests.

#include "PluginAbi.h"

#include <QAbstractButton>
#include <QHash>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <map>

#ifndef SAMPLE_TYPE
// Each of these defaults can be replaced at build time with a compiler define.
#define SAMPLE_TYPE 1
#endif
#ifndef SAMPLE_BUTTONS
#define SAMPLE_BUTTONS 2
#endif
#ifndef SAMPLE_BUTTON_WIDTH
#define SAMPLE_BUTTON_WIDTH 60
#endif
#ifndef SAMPLE_SIDE_ENTRIES
// Matches the ten captions in SideCaptions; higher counts get generated captions.
#define SAMPLE_SIDE_ENTRIES 10
#endif
#ifndef SAMPLE_VERSION
#define SAMPLE_VERSION 1
#endif
#ifndef SAMPLE_CLSD
// The identifier GIgetCLSD reports.
#define SAMPLE_CLSD "{5A3F1C20-0000-4000-8000-53414D504C45}"
#endif

using namespace Qt::StringLiterals;

namespace {

constexpr int ButtonHeight = 35;
constexpr int IconSide = 48;

// Both are null until the client hands them over through the two setter exports.
GICallback aboutCallback = nullptr;
GICallback showAdCallback = nullptr;
// What the client called, for anyone who asks through SampleCount.
QHash<QByteArray, qint32> calls;
// Pictures are cached so the pointers handed out stay valid until GIUnInit; std::map nodes do not
// move when other entries are added.
std::map<qint32, QPixmap> buttonPictures;
std::map<qint32, QPixmap> sidePictures;

const QStringList ButtonCaptions{u"热点"_s, u"资讯"_s, u"工具"_s, u"帮助"_s};
// The entries at indexes 1, 5 and 9 are the ones the host does not show.
const QStringList SideCaptions{u"今日热点"_s, u"隐藏一"_s,   u"行业板块"_s, u"涨幅排行"_s, u"资金流向"_s,
                               u"隐藏五"_s,   u"新股日历"_s, u"财经要闻"_s, u"关于插件"_s, u"隐藏九"_s};

bool isValid(qint32 index, int count)
{
    return index >= 0 && index < count;
}

QString buttonCaption(qint32 index)
{
    // An index past the list gets a generated caption: index 4 gives the number 5.
    return ButtonCaptions.value(index, u"按钮%1"_s.arg(index + 1));
}

QString sideCaption(qint32 index)
{
    return SideCaptions.value(index, u"项目%1"_s.arg(index + 1));
}

QPixmap paint(const QSize &size, const QColor &colour, const QString &text)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker(130));
    // The half-pixel offset keeps the one-pixel border inside the pixmap.
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 6, 6);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    // 48-pixel icons get 12-pixel text and the 35-pixel buttons get 14-pixel text.
    font.setPixelSize(size.height() >= IconSide ? 12 : 14);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    return pixmap;
}

void tell(QWidget *near, const QString &text)
{
    // The box is not modal; its parent is the window of the clicked widget, or none.
    auto *box = new QMessageBox(QMessageBox::Information, u"示例插件"_s, text, QMessageBox::Ok,
                                near ? near->window() : nullptr);
    box->setObjectName(u"SamplePluginMessage"_s);
    // The box deletes itself when it is closed, so tell() keeps no reference to it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

} // namespace

SIMTRADER_PLUGIN_EXPORT qint32 GIgetType()
{
    return SAMPLE_TYPE;
}

SIMTRADER_PLUGIN_EXPORT bool GIInit(QWidget *, QWidget *, const Option::OperatorInfo *)
{
    // Counted for SampleCount.
    ++calls["GIInit"];
    return true;
}

SIMTRADER_PLUGIN_EXPORT void GIUnInit()
{
    ++calls["GIUnInit"];
    // Any pointer returned before this call no longer points to a pixmap.
    buttonPictures.clear();
    sidePictures.clear();
}

SIMTRADER_PLUGIN_EXPORT qint32 GIgetVer()
{
    return SAMPLE_VERSION;
}

SIMTRADER_PLUGIN_EXPORT void GIgetCLSD(QString *result)
{
    *result = QString::fromLatin1(SAMPLE_CLSD);
}

SIMTRADER_PLUGIN_EXPORT void GIsetCallBackFunc_about(GICallback callback)
{
    aboutCallback = callback;
}

SIMTRADER_PLUGIN_EXPORT void GIsetCallBackFunc_showAD(GICallback callback)
{
    showAdCallback = callback;
}

SIMTRADER_PLUGIN_EXPORT qint32 GIgetButtonNum()
{
    return SAMPLE_BUTTONS;
}

SIMTRADER_PLUGIN_EXPORT const QPixmap *GIgetBitmap(qint32 index)
{
    // An index outside 0..SAMPLE_BUTTONS-1 gives null, which the client shows as an empty picture.
    if (!isValid(index, SAMPLE_BUTTONS)) {
        return nullptr;
    }
    // The empty slot is inserted once, and painting happens only on that first request.
    auto [at, added] = buttonPictures.try_emplace(index);
    if (added) {
        at->second = paint(QSize(SAMPLE_BUTTON_WIDTH, ButtonHeight), QColor(0xc0, 0x39, 0x2b), buttonCaption(index));
    }
    return &at->second;
}

SIMTRADER_PLUGIN_EXPORT qint32 GIgetWidth(qint32)
{
    // Every button has the same width, whatever the index.
    return SAMPLE_BUTTON_WIDTH;
}

SIMTRADER_PLUGIN_EXPORT qint32 GIgetHeight(qint32)
{
    return ButtonHeight;
}

SIMTRADER_PLUGIN_EXPORT void GIgetHint(QString *result, qint32 index)
{
    // The first button has a hint, the others show none.
    *result = index == 0 ? u"示例插件："_s + buttonCaption(index) : QString();
}

SIMTRADER_PLUGIN_EXPORT void GIOnClickDO(qint32 index, QAbstractButton *button)
{
    ++calls["GIOnClickDO"];
    calls["GIOnClickDO.index"] = index;
    // Button 1 calls the client's about callback instead of showing a message; without a callback
    // it shows the message like the other buttons.
    if (index == 1 && aboutCallback) {
        aboutCallback(0);
        return;
    }
    tell(button, u"你点了“%1”。"_s.arg(buttonCaption(index)));
}

SIMTRADER_PLUGIN_EXPORT qint32 GIgetButtonNum_R()
{
    return SAMPLE_SIDE_ENTRIES;
}

SIMTRADER_PLUGIN_EXPORT const QPixmap *GIgetBitmap_R(qint32 index)
{
    if (!isValid(index, SAMPLE_SIDE_ENTRIES)) {
        return nullptr;
    }
    auto [at, added] = sidePictures.try_emplace(index);
    if (added) {
        at->second =
            paint(QSize(IconSide, IconSide), QColor::fromHsv((index * 36) % 360, 160, 200), QString::number(index));
    }
    return &at->second;
}

SIMTRADER_PLUGIN_EXPORT void GIgetCaption_R(QString *result, qint32 index)
{
    *result = sideCaption(index);
}

SIMTRADER_PLUGIN_EXPORT void GIOnClickDO_R(qint32 index, QListWidget *list)
{
    ++calls["GIOnClickDO_R"];
    // Holds only the last index passed, not a history.
    calls["GIOnClickDO_R.index"] = index;
    tell(list, u"你点了“%1”。"_s.arg(sideCaption(index)));
}

/// Not part of the interface: how often the client called `name` ("GIInit", "GIUnInit", "GIOnClickDO",
/// "GIOnClickDO_R"), or the last index passed ("GIOnClickDO.index", "GIOnClickDO_R.index").
SIMTRADER_PLUGIN_EXPORT qint32 SampleCount(const char *name)
{
    // A name never recorded gives 0.
    return calls.value(QByteArray(name));
}
