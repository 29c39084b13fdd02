#pragma once

#include "HttpRequest.h"
#include "HttpResponse.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace sim {

/// A file served from memory: read and gzip-compressed once (again only when the file changes on disk), sent
/// compressed to clients that accept gzip, with ETag, Last-Modified and Cache-Control so that a browser's
/// revalidation is answered with 304 and no body.
class StaticAsset
{
public:
    StaticAsset(QString filePath, QString contentType, QString cacheControl = QStringLiteral("public, max-age=86400"));

    /// The process's one asset for `filePath`, made on first use, so that every handler serving that file
    /// shares its compressed copy.
    static std::shared_ptr<StaticAsset> forFile(const QString &filePath, const QString &contentType);

    /// Answers a GET or HEAD for the file. False when the file cannot be read; the response is then untouched.
    bool serve(const HttpRequest &request, HttpResponse &response);

    /// How many times the file has been compressed since this asset was made.
    int compressions() const { return m_compressions; }

    /// Whether an Accept-Encoding value admits gzip (a "q=0" refuses it; "*" admits it).
    static bool acceptsGzip(const QString &acceptEncoding);
    /// The bytes as a gzip stream (RFC 1952), at the best compression.
    static std::string gzip(std::string_view bytes);
    /// An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"), and back; an unreadable text gives an invalid time.
    static QString httpDate(const QDateTime &time);
    static QDateTime parseHttpDate(const QString &text);

private:
    struct Content
    {
        qint64 size = -1;
        QDateTime modified;
        std::string identity;
        std::string gzipped; ///< empty when compressing does not make it smaller
        QString etag;
        QString lastModified;
    };
    /// The current content, read again when the file's size or time changed; null when it cannot be read.
    std::shared_ptr<const Content> content();
    bool notModified(const HttpRequest &request, const Content &content) const;

    QString m_path;
    QString m_contentType;
    QString m_cacheControl;
    std::mutex m_mutex;
    std::shared_ptr<const Content> m_content;
    std::atomic<int> m_compressions = 0;
};

} // namespace sim
