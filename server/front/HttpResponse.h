#pragma once

#include <QList>
#include <QString>

#include <string>
#include <utility>

namespace sim {

/// The answer a handler fills in.
struct HttpResponse
{
    int status = 200;
    QString contentType = QStringLiteral("text/plain; charset=utf-8");
    std::string body;
    /// Extra headers: Location, Set-Cookie, Cache-Control, ...
    QList<std::pair<QString, QString>> headers;
    /// For the request log: the SOAP operation, and a note such as a fault's reason.
    QString operation;
    QString logNote;

    void setText(const QString &text, int statusCode = 200)
    {
        status = statusCode;
        contentType = QStringLiteral("text/plain; charset=utf-8");
        body = text.toStdString();
    }
    void setHtml(const QString &html, int statusCode = 200)
    {
        status = statusCode;
        contentType = QStringLiteral("text/html; charset=utf-8");
        body = html.toStdString();
    }
    /// 303 See Other: the browser follows with a GET (after a form POST).
    void redirect(const QString &location, int statusCode = 303)
    {
        status = statusCode;
        headers.append({QStringLiteral("Location"), location});
        body.clear();
    }
};

} // namespace sim
