#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"

#include <QByteArray>
#include <QString>

namespace sim {

class Database;

/// Cross-site request forgery guard of the web forms, a signed double-submit: the browser keeps a random
/// nonce in a cookie, every form carries the nonce's signature under the server's secret, and a POST is
/// taken only when its form field is the signature of its cookie. Another site can make a browser send the
/// cookie but can neither read it nor sign one of its own.
class CsrfGuard
{
public:
    static constexpr QStringView CookieName = u"simcsrf";
    static constexpr QStringView FieldName = u"csrf";

    explicit CsrfGuard(QByteArray secret) : m_secret(std::move(secret)) {}

    /// The token for the forms of a page answering `request`; gives the browser a fresh nonce cookie on
    /// `response` when the request brought none.
    QString tokenFor(const HttpRequest &request, HttpResponse &response) const;
    /// True when the request's form field is the signature of its cookie.
    bool accepts(const HttpRequest &request) const;

    /// The server's secret kept in `path` (32 random bytes, the file mode 0600), made when the file does not
    /// exist. An empty path or the in-memory database gives a secret for this run only. Throws
    /// std::runtime_error when the file cannot be read or made.
    static QByteArray loadSecret(const QString &path);
    /// The secret kept in the database itself (made by the first server to ask), for servers that share one.
    static QByteArray sharedSecret(Database &db);
    /// A fresh secret, for tests and in-memory databases.
    static QByteArray randomSecret();

private:
    static QString nonceOf(const HttpRequest &request);
    QString sign(const QString &nonce) const;

    QByteArray m_secret;
};

} // namespace sim
