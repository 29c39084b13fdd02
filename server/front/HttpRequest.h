#pragma once

#include <QMap>
#include <QString>

#include <string>
#include <string_view>

namespace sim {

/// One HTTP request as the handlers see it, independent of the HTTP library underneath.
struct HttpRequest
{
    QString method; ///< "GET", "POST", ...
    QString path;   ///< percent-decoded, without the query
    /// Query parameters of the URL, decoded as UTF-8; for a repeated name the first value.
    QMap<QString, QString> query;
    /// Fields of an application/x-www-form-urlencoded body, decoded as UTF-8; empty for other bodies.
    QMap<QString, QString> form;
    /// Header values by lower-case name (content-type, cookie, host, user-agent, ...).
    QMap<QString, QString> headers;
    std::string body;
    QString remoteAddress;
    /// The address of this server the connection arrived at (for addresses handed out without a Host header).
    QString localAddress;
    /// The request came over https.
    bool secure = false;

    /// A form field, else the query parameter of that name, else an empty string.
    QString param(const QString &name) const { return form.value(name, query.value(name)); }
    QString header(const QString &lowerCaseName) const { return headers.value(lowerCaseName); }
    /// The query parameter whose name matches case-insensitively ("?WSDL" and "?wsdl" alike).
    bool hasQueryKey(QStringView name) const;

    /// Decodes `a=1&b=%E4%B8%AD+x` text: '+' is a space, percent escapes are UTF-8 bytes.
    static QMap<QString, QString> decodeForm(std::string_view text);
};

} // namespace sim
