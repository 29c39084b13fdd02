/*
 * Works out the base address and fee record handed to clients, and checks the configured fee
 * rates. A RequestScope puts a thread-local pointer to itself in place for as long as it lives,
 * remembering the one it replaced, so scopes nest and unwind. baseAddress() reads that pointer and
 * builds the address from the request's Host header, falling back to the local address.
 * isPlainHost and its three character-level helpers decide which of those texts are usable.
 * feeProblem() turns each rate text into Fees::nanoRate units and reports the first one that is
 * unreadable or too large.
 */
#include "ServerConfig.h"

#include "Fees.h"

#include <QUrl>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

/// The request being answered on this thread, while a RequestScope of a server that follows it lives.
thread_local const ServerConfig::RequestScope *currentRequest = nullptr;

// Accepts 1 to 65535 written in at most five characters. The leading-digit test turns away a sign
// such as "+80", which toInt would read. "0" fails the port > 0 test.
bool isPort(QStringView text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    return ok && text.size() <= 5 && port > 0 && port <= 65535 && text.front().isDigit();
}

// A loose shape check: ASCII letters, digits, hyphens and dots, 253 characters at most, and no
// empty label or leading dot or hyphen. Label lengths are not checked, and nothing tells a name
// from a dotted address.
bool isDnsNameOrIPv4(QStringView name)
{
    if (name.isEmpty() || name.size() > 253 || name.startsWith(u'.') || name.startsWith(u'-') || name.endsWith(u'.') ||
        name.contains(u".."_s)) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
               c == u'.';
    });
}

bool isIPv6(QStringView text)
{
    // Checks only the length, the character set and that there is at least one colon, so the group
    // structure is not parsed. The unicode() < 128 test keeps out non-ASCII digits, which
    // isDigit() alone would let through.
    return !text.isEmpty() && text.size() <= 45 && text.contains(u':') &&
           std::all_of(text.begin(), text.end(), [](QChar c) {
               return c == u':' || c == u'.' || (c.isDigit() && c.unicode() < 128) || (c >= u'a' && c <= u'f') ||
                      (c >= u'A' && c <= u'F');
           });
}

} // namespace

ServerConfig::RequestScope::RequestScope(const ServerConfig &config, const QString &hostHeader,
                                         const QString &localAddress)
    : m_host(hostHeader), m_local(localAddress), m_previous(currentRequest)
{
    // A config without baseFromRequest puts in null, which hides any outer request while this
    // scope lives.
    currentRequest = config.baseFromRequest ? this : nullptr;
}

ServerConfig::RequestScope::~RequestScope()
{
    // Scopes on one thread must end in the reverse order of their creation, which stack lifetimes
    // give.
    currentRequest = m_previous;
}

bool ServerConfig::isPlainHost(const QString &hostAndPort)
{
    QStringView text(hostAndPort);
    // Bracketed form: "[::1]:8780" gives "::1" to check, and the rest ":8780" must be empty or a
    // colon and a port.
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0 || !isIPv6(text.mid(1, close - 1))) {
            return false;
        }
        const QStringView rest = text.mid(close + 1);
        return rest.isEmpty() || (rest.startsWith(u':') && isPort(rest.mid(1)));
    }
    // Splits at the first colon, so a bare IPv6 address such as "::1" has an empty host part and
    // fails.
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0) {
        return isDnsNameOrIPv4(text);
    }
    return isDnsNameOrIPv4(text.left(colon)) && isPort(text.mid(colon + 1));
}

QString ServerConfig::baseAddress() const
{
    if (!baseFromRequest || !currentRequest) {
        return publicBase;
    }
    const QUrl configured(publicBase);
    QString host = currentRequest->m_host.trimmed();
    if (!isPlainHost(host)) {
        // A request without a usable Host header: the address it reached, with the listener's port.
        QString local = currentRequest->m_local;
        if (local.startsWith(u"::ffff:"_s) && local.contains(u'.')) {
            local = local.mid(7);
        }
        if (local.isEmpty() || !(isDnsNameOrIPv4(local) || isIPv6(local))) {
            return publicBase;
        }
        // QUrl::port() is -1 when publicBase names no port, and then none is appended.
        host = (local.contains(u':') ? u'[' + local + u']' : local) +
               (configured.port() > 0 ? u':' + QString::number(configured.port()) : QString());
    }
    // The scheme always comes from publicBase, and any path in publicBase is dropped.
    return configured.scheme() + u"://"_s + host.toLower();
}

QList<NS_service::ServerInfo> ServerConfig::serverList() const
{
    // Without a configured list, the single entry's URL follows baseAddress(), so it can differ
    // from one request to the next.
    if (!servers.isEmpty()) {
        return servers;
    }
    NS_service::ServerInfo main;
    main.name = u"明沼主站"_s;
    main.url = serviceAddress();
    return {main};
}

NS_service::JiaoYiShiJianInfo ServerConfig::feeInfo() const
{
    NS_service::JiaoYiShiJianInfo info;
    info.buy_shouxufei = NS_service::TXSDecimal(buyCommission);
    info.sell_shouxufei = NS_service::TXSDecimal(sellCommission);
    info.buy_shui = NS_service::TXSDecimal(buyTax);
    info.sell_shui = NS_service::TXSDecimal(sellTax);
    info.jijin_shouxufei = NS_service::TXSDecimal(fundCommission);
    info.quanzheng_shouxufei = NS_service::TXSDecimal(warrantCommission);
    info.guohufei = NS_service::TXSDecimal(transferFee);
    return info;
}

QString ServerConfig::feeProblem() const
{
    constexpr qint64 whole = 1'000'000'000; // a rate of 1 in Fees::nanoRate's units
    const struct
    {
        const char *name;
        const QString &rate;
    } rates[] = {{"buy_shouxufei", buyCommission},
                 {"sell_shouxufei", sellCommission},
                 {"buy_shui", buyTax},
                 {"sell_shui", sellTax},
                 {"jijin_shouxufei", fundCommission},
                 {"quanzheng_shouxufei", warrantCommission},
                 {"guohufei", transferFee}};
    for (const auto &[name, rate] : rates) {
        const std::optional<qint64> nano = Fees::nanoRate(rate);
        // An empty optional means the text was unreadable.
        if (!nano || *nano >= whole) {
            return u"the fee rate %1 is \"%2\"; write it as a decimal fraction below 1 with at most nine "
                   "decimals, such as 0.0003"_s.arg(QLatin1StringView(name), rate);
        }
    }
    // Each nanoRate call here already succeeded in the loop above. The transfer fee counts on both
    // sides: the defaults give a buy side of 300,000 and a sell side of 800,000, both below
    // 1,000,000,000.
    const qint64 buySide = *Fees::nanoRate(buyCommission) + *Fees::nanoRate(buyTax) + *Fees::nanoRate(transferFee);
    const qint64 sellSide = *Fees::nanoRate(sellCommission) + *Fees::nanoRate(sellTax) + *Fees::nanoRate(transferFee);
    if (buySide >= whole || sellSide >= whole) {
        return u"the %1 fee rates (commission, stamp tax and transfer fee) add up to 1 or more"_s.arg(
            buySide >= whole ? u"buy"_s : u"sell"_s);
    }
    return {};
}

} // namespace sim
