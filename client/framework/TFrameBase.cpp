/*
 * Shared behaviour of the work panes: status text in the main window's label, service proxies
 * drawn from a replaceable source, the trading-time gate, the price-band check, quote-level tests,
 * account-box handling, and Enter-key handling for buttons. A pane's service calls go through
 * service(), and guarded() turns their failures into `message`. CheckTradingTime and
 * CheckPriceBand each fetch the server's control flags afresh on every call. The work of the first
 * show runs once, because m_fieldsLabelled is set before it.
 */
#include "TFrameBase.h"

#include "Accessibility.h"
#include "MessageBox.h"
#include "PriceBand.h"
#include "ServiceGuard.h"
#include "ServiceSettings.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>

#include <charconv>
#include <optional>

using namespace Qt::StringLiterals;
using NS_service::JiaoYiShiJianControlInfo;
using NS_service::STRUCTExV3;

namespace {

const QColor Cream(255, 251, 240);

// Decimal text to an extended-precision number, independent of the C locale. Surrounding spaces are
// allowed; anything else that is not part of the number makes it unreadable.
std::optional<long double> parseExtended(const QString &text)
{
    // Non-Latin-1 characters become '?' here, which from_chars rejects, so such text reads as no
    // number.
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty()) {
        return std::nullopt;
    }
    long double value = 0;
    const char *begin = bytes.constData();
    const char *end = begin + bytes.size();
    // from_chars accepts a leading '-' but not '+', so one '+' is skipped by hand; "+-5" still
    // fails.
    if (*begin == '+') {
        ++begin;
    }
    const auto [rest, error] = std::from_chars(begin, end, value, std::chars_format::general);
    // Trailing garbage such as "12.5x" leaves rest short of end and is rejected rather than read
    // as 12.5.
    if (error != std::errc() || rest != end) {
        return std::nullopt;
    }
    return value;
}

// The price of one level; a missing level or an unreadable price counts as empty, so a damaged quote
// never looks tradable.
bool levelEmpty(const std::optional<QList<NS_service::TXSDecimal>> &prices, int level)
{
    // A level index past the list's end counts as empty, so a quote with fewer than five levels is
    // not rejected for its length.
    if (!prices || level >= prices->size()) {
        return true;
    }
    return prices->at(level).toDouble() == 0.0;
}

bool sideEmpty(const std::optional<QList<NS_service::TXSDecimal>> &prices)
{
    // Only the first five levels are checked; any level beyond them is ignored.
    for (int level = 0; level < 5; ++level) {
        if (!levelEmpty(prices, level)) {
            return false;
        }
    }
    return true;
}

} // namespace

TFrameBase::TFrameBase(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &context)
    : QFrame(panel), statusControl(statusControl), host(host), m_context(context)
{
    // Without auto-fill the palette's Window colour would not be painted behind the pane.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Cream);
    setPalette(colours);
    ShowReady();
    // Keeps the current x and puts the pane 5 pixels from the top of its panel.
    move(x(), 5);
}

TFrameBase::~TFrameBase() = default;

void TFrameBase::DoBackWork() {}

void TFrameBase::OnBackWorkDone() {}

QString TFrameBase::statusPrefix()
{
    return u"→明沼模拟炒股操作提示:"_s;
}

void TFrameBase::ShowStatus(const QString &text)
{
    if (statusControl) {
        statusControl->setText(statusPrefix() + text);
    }
}

void TFrameBase::ShowReady()
{
    ShowStatus(u"就绪"_s);
}

std::unique_ptr<NS_service::ServiceSoap> TFrameBase::service() const
{
    return m_services.make(m_context.operatorInfo.loginName);
}

void TFrameBase::setServiceFactory(ServiceFactory factory)
{
    m_services.setFactory(std::move(factory));
}

bool TFrameBase::tradingAllowed(const QString &paneName, const JiaoYiShiJianControlInfo &flags, QString *refusal)
{
    // A pane whose name matches none of the branches below is always allowed, with an empty
    // refusal.
    bool allowed = true;
    QString message;
    if (paneName == "FrameBuy"_L1 || paneName == "FrameSell"_L1) {
        // Trading needs both conditions: Manage must not be 1 and BuySell must be 1; for example
        // Manage 0 with BuySell 1 allows it, and Manage 1 refuses whatever BuySell is.
        allowed = flags.Manage != 1 && flags.BuySell == 1;
        message = u"非交易时间，不能实时买入（卖出），请使用埋单买入（卖出）\n交易时间：9:30-11:30  13:00-15:00"_s;
    } else if (paneName == "FrameBuypre"_L1 || paneName == "FrameSellpre"_L1) {
        allowed = flags.Manage != 1 && flags.preBuySell == 1;
        message = u"服务器正在进行数据处理，不能进行埋单买卖！\n数据处理时间：15:00 - 17:00"_s;
    } else if (paneName == "FrameMaiKong"_L1 || paneName == "FramePingCang"_L1) {
        allowed = flags.Manage != 1 && flags.BuySell == 1;
        message = u"非交易时间，不能卖空（平仓）操作，请使用埋单买入（卖出）\n交易时间：9:30-11:30  13:00-15:00"_s;
    }
    if (refusal) {
        *refusal = allowed ? QString() : message;
    }
    return allowed;
}

bool TFrameBase::guarded(const std::function<void()> &step, const QString &faultText)
{
    return guardServiceCalls(message, step, faultText);
}

bool TFrameBase::CheckTradingTimeOrClose()
{
    if (CheckTradingTime()) {
        return true;
    }
    if (host) {
        host->CloseFrame();
    }
    return false;
}

bool TFrameBase::CheckTradingTime()
{
    std::optional<JiaoYiShiJianControlInfo> flags;
    // Both failure kinds are swallowed, so a network failure and a fault end in the same message
    // box as a missing answer.
    try {
        flags = service()->getJiaoYiShiJianControlInfo();
    } catch (const NS_service::TransportError &) {
    } catch (const NS_service::ServiceFault &) {
    }
    if (!flags) {
        MessageBox::information(this, u"获取控制状态信息错误！"_s);
        return false;
    }
    QString refusal;
    if (!tradingAllowed(objectName(), *flags, &refusal)) {
        MessageBox::information(this, refusal);
        return false;
    }
    return true;
}

bool TFrameBase::priceInBand(const QString &label, long double base, double price, const QString &name)
{
    // The factors are the doubles nearest 0.9, 1.1, 0.95 and 1.05, widened: 1.1 as a double lies just
    // above 1.1, so a price exactly at +10% passes while one exactly at -10% does not.
    // Codes are digits, so the name decides in practice; it is the service's own rule.
    const bool narrow = label.startsWith(u'S') || label.startsWith(u"*S") || NS_service::PriceBand::isNarrow(name);
    // For example base 10 and not narrow: the band is just above 9 to just above 11, so 9 fails,
    // 10.99 passes, and 11 passes as well.
    const long double lower = static_cast<long double>(narrow ? 0.95 : 0.9);
    const long double upper = static_cast<long double>(narrow ? 1.05 : 1.1);
    // The negated test also rejects a NaN base, which would fail every comparison.
    if (!(base > 0)) {
        return false;
    }
    const long double value = price;
    return base * lower < value && value < base * upper;
}

bool TFrameBase::CheckPriceBand(const STRUCTExV3 &quote, double price)
{
    const QString label = quote.m_szLabel.value_or(QString());
    try {
        const std::optional<JiaoYiShiJianControlInfo> flags = service()->getJiaoYiShiJianControlInfo();
        if (!flags) {
            return false;
        }
        std::optional<long double> base;
        // In-session means both JiaoYiRi and In930_1500 are 1; then the band rests on the quote's
        // last close.
        if (flags->JiaoYiRi == 1 && flags->In930_1500 == 1) {
            base = parseExtended(quote.m_fLastClose.text());
        } else {
            // Outside the session the band rests on the last traded price the service stored.
            base = parseExtended(service()->getHangQingDB_NewerChengJiaoJG(label));
        }
        // An unreadable base, for example empty text, gives false just as a price outside the band
        // does.
        return base && priceInBand(label, *base, price, quote.m_szName.value_or(QString()));
    } catch (const NS_service::TransportError &) {
        return false;
    } catch (const NS_service::ServiceFault &) {
        return false;
    }
}

bool TFrameBase::AllLevelsEmpty(const STRUCTExV3 &quote)
{
    return AskLevelsEmpty(quote) && BidLevelsEmpty(quote);
}

bool TFrameBase::AskLevelsEmpty(const STRUCTExV3 &quote)
{
    return sideEmpty(quote.m_fSellPrice);
}

bool TFrameBase::BidLevelsEmpty(const STRUCTExV3 &quote)
{
    return sideEmpty(quote.m_fBuyPrice);
}

bool TFrameBase::IsVipAccount(const QString &accountType)
{
    return accountType == u"vip账户"_s || accountType == u"VIP账户"_s;
}

void TFrameBase::fillAccountBox(QComboBox *box)
{
    if (!box) {
        return;
    }
    // Filling is set-up, not the user's choice: the pane's close-up handler must not run.
    const QSignalBlocker blocker(box);
    Option::OperatorInfo &info = m_context.operatorInfo;
    box->clear();
    // It stays 0 when no account is VIP, so a member with no VIP account gets the first entry.
    int lastVip = 0;
    for (int i = 0; i < info.accounts.size(); ++i) {
        const NS_service::AccountInfo &account = info.accounts.at(i);
        box->addItem(account.accountName.value_or(QString()));
        if (IsVipAccount(account.accountType.value_or(QString()))) {
            lastVip = i;
        }
    }
    // With no accounts the box is left empty and the current account is reset to a default value.
    if (info.accounts.isEmpty()) {
        info.currentAccount = NS_service::AccountInfo{};
        return;
    }
    // For example accounts [normal, VIP, VIP] and huiyuanDengji 1 select index 2; any other level
    // selects 0.
    const int index = info.huiyuanDengji == 1 ? lastVip : 0;
    box->setCurrentIndex(index);
    info.setCurrentAccountIndex(index);
}

void TFrameBase::selectAccount(int index)
{
    m_context.operatorInfo.setCurrentAccountIndex(index);
}

bool TFrameBase::accountMatches(const QComboBox *box) const
{
    const Option::OperatorInfo &info = m_context.operatorInfo;
    // An absent box or a box with no selection (-1) never matches.
    const int index = box ? box->currentIndex() : -1;
    return index >= 0 && index < info.accounts.size() &&
           info.accounts.at(index).accountID == info.currentAccount.accountID;
}

QString TFrameBase::wireNumber(double value)
{
    return NS_service::TXSDecimal::fromDouble(value).text();
}

void TFrameBase::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    if (!m_fieldsLabelled) {
        m_fieldsLabelled = true;
        // Done before the filters and focus below, and only on the first show; later shows repeat
        // none of it.
        Accessibility::labelFields(this);
        // A pane is not a dialog, so its buttons ignore Enter unless the pane presses them.
        for (QPushButton *button : findChildren<QPushButton *>()) {
            // Each button found now gets this pane as its filter, so eventFilter sees Enter
            // pressed on it.
            button->installEventFilter(this);
        }
        // The keyboard follows the pane the user opened, not the navigation list that opened it.
        if (QWidget *input = firstInput()) {
            input->setFocus(Qt::OtherFocusReason);
        }
    }
}

QWidget *TFrameBase::firstInput() const
{
    // The walk starts after the pane and stops when the chain returns to it; widgets outside the
    // pane are skipped but not a stopping point.
    for (QWidget *widget = nextInFocusChain(); widget && widget != this; widget = widget->nextInFocusChain()) {
        if (isAncestorOf(widget) && widget->isEnabled() && widget->isVisibleTo(this) &&
            (widget->focusPolicy() & Qt::TabFocus)) {
            return widget;
        }
    }
    return nullptr;
}

void TFrameBase::setEnterConfirms(QLineEdit *lastBox, QPushButton *button)
{
    m_confirmBox = lastBox;
    m_confirmButton = button;
    lastBox->installEventFilter(this);
}

bool TFrameBase::eventFilter(QObject *watched, QEvent *event)
{
    // Only Return and Enter key presses are handled; all other events go on to the frame's filter
    // unchanged.
    if (event->type() != QEvent::KeyPress) {
        return QFrame::eventFilter(watched, event);
    }
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter) {
        return QFrame::eventFilter(watched, event);
    }
    QPushButton *button = qobject_cast<QPushButton *>(watched);
    // The confirm box maps to its button only when the watched object is not itself a button.
    if (!button && watched == m_confirmBox) {
        button = m_confirmButton;
    }
    // A watched object outside the pane, or a confirm button that is no longer set, leaves the
    // event to the frame.
    if (!button || !isAncestorOf(button)) {
        return QFrame::eventFilter(watched, event);
    }
    if (button->isEnabled()) {
        button->click();
    }
    // Enter is consumed even when the button is disabled, so it does nothing more.
    return true;
}

void TFrameBase::stretchToPanel()
{
    stretchToWidth = true;
    if (parentWidget()) {
        // Without a parent only the flag is set and the size is unchanged.
        resize(parentWidget()->width() - 2, height());
    }
}
