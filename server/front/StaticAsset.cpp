/*
 * Keeps one file in memory as an immutable snapshot (raw bytes, a gzip copy when that is smaller,
 * an ETag and a Last-Modified text) and answers requests from it. content() checks the file's size
 * and time on every call and swaps in a new snapshot under the asset's mutex only when one of them
 * changed, so serve() holds a shared_ptr that stays whole even while another thread reloads.
 * serve() adds the validators, answers 304 through notModified(), and picks the body through
 * acceptsGzip(). forFile() keeps one asset per path for the process.
 */
#include "StaticAsset.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>

#include <zlib.h>

using namespace Qt::StringLiterals;

namespace sim {

namespace {

const QString httpDateFormat = u"ddd, dd MMM yyyy hh:mm:ss 'GMT'"_s;

} // namespace

StaticAsset::StaticAsset(QString filePath, QString contentType, QString cacheControl)
    : m_path(std::move(filePath)), m_contentType(std::move(contentType)), m_cacheControl(std::move(cacheControl))
{}

std::shared_ptr<StaticAsset> StaticAsset::forFile(const QString &filePath, const QString &contentType)
{
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<StaticAsset>> assets;
    std::lock_guard lock(mutex);
    // operator[] inserts an empty pointer for a new path, so the first caller builds the asset; a
    // later call for that path gets the same asset and its contentType is ignored.
    std::shared_ptr<StaticAsset> &asset = assets[filePath];
    if (!asset) {
        asset = std::make_shared<StaticAsset>(filePath, contentType);
    }
    return asset;
}

std::shared_ptr<const StaticAsset::Content> StaticAsset::content()
{
    const QFileInfo info(m_path);
    std::lock_guard lock(m_mutex);
    // A vanished or non-regular file drops the snapshot, so a file that comes back is read in full
    // again.
    if (!info.isFile()) {
        m_content.reset();
        return nullptr;
    }
    const QDateTime modified = info.lastModified().toUTC();
    // Size and time together decide freshness; a change of content that keeps both leaves the old
    // bytes in use.
    if (m_content && m_content->size == info.size() && m_content->modified == modified) {
        return m_content;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_content.reset();
        return nullptr;
    }
    const QByteArray bytes = file.readAll();
    auto fresh = std::make_shared<Content>();
    fresh->size = info.size();
    fresh->modified = modified;
    fresh->identity.assign(bytes.constData(), size_t(bytes.size()));
    fresh->gzipped = gzip(fresh->identity);
    ++m_compressions;
    // An empty gzipped copy means "send identity": this covers a failed gzip(), which returns an
    // empty string, and output no smaller than the input, as for an empty file.
    if (fresh->gzipped.size() >= fresh->identity.size()) {
        fresh->gzipped.clear();
    }
    // The quoted first 20 hex digits of the SHA-1 of the bytes, so the tag follows the content
    // rather than the time.
    fresh->etag = u"\""_s +
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(20)) +
                  u"\""_s;
    fresh->lastModified = httpDate(modified);
    m_content = std::move(fresh);
    return m_content;
}

bool StaticAsset::notModified(const HttpRequest &request, const Content &content) const
{
    const QString tags = request.header(u"if-none-match"_s);
    if (!tags.isEmpty()) {
        // A validator list; the weak form of our tag matches too, as the comparison for GET is weak.
        for (QString tag : tags.split(u',')) {
            tag = tag.trimmed();
            if (tag.startsWith(u"W/"_s)) {
                tag = tag.mid(2);
            }
            // Tags are compared with their quotes, as content.etag stores them; "*" matches any
            // current file.
            if (tag == u"*"_s || tag == content.etag) {
                return true;
            }
        }
        return false; // If-Modified-Since is ignored when If-None-Match is present
    }
    // Example: a file changed at 10:00:00.700 and a header naming 10:00:00 compare equal in whole
    // seconds, so the answer is 304.
    const QDateTime since = parseHttpDate(request.header(u"if-modified-since"_s));
    // HTTP dates have whole seconds.
    return since.isValid() && content.modified.toSecsSinceEpoch() <= since.toSecsSinceEpoch();
}

bool StaticAsset::serve(const HttpRequest &request, HttpResponse &response)
{
    const std::shared_ptr<const Content> current = content();
    if (!current) {
        return false;
    }
    response.status = 200;
    response.contentType = m_contentType;
    response.body.clear();
    // The validators go on before the 304 check, so a 304 carries ETag and Last-Modified too; Vary
    // goes on both kinds of body.
    response.headers.append({u"Cache-Control"_s, m_cacheControl});
    response.headers.append({u"ETag"_s, current->etag});
    response.headers.append({u"Last-Modified"_s, current->lastModified});
    response.headers.append({u"Vary"_s, u"Accept-Encoding"_s});
    if (notModified(request, *current)) {
        response.status = 304;
        return true;
    }
    if (!current->gzipped.empty() && acceptsGzip(request.header(u"accept-encoding"_s))) {
        response.headers.append({u"Content-Encoding"_s, u"gzip"_s});
        response.body = current->gzipped;
    } else {
        response.body = current->identity;
    }
    return true;
}

bool StaticAsset::acceptsGzip(const QString &acceptEncoding)
{
    bool any = false;
    for (const QString &item : acceptEncoding.split(u',', Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(u';');
        const QString coding = parts.first().trimmed().toLower();
        bool refused = false;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QString parameter = parts[i].trimmed().toLower();
            if (parameter.startsWith(u"q="_s)) {
                bool ok = false;
                const double q = parameter.mid(2).toDouble(&ok);
                // Only a q that parses and is zero or less refuses; an unreadable q leaves the
                // coding admitted, and the last q parameter of an item wins.
                refused = ok && q <= 0;
            }
        }
        // The first gzip or x-gzip item decides at once, ahead of any "*": "gzip;q=0, *" gives
        // false and "br, *;q=0.5" gives true.
        if (coding == u"gzip"_s || coding == u"x-gzip"_s) {
            return !refused;
        }
        if (coding == u"*"_s) {
            any = !refused;
        }
    }
    return any;
}

std::string StaticAsset::gzip(std::string_view bytes)
{
    z_stream stream{};
    // 16 over the window bits asks for the gzip wrapper instead of zlib's.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        return {};
    }
    // deflateBound sizes the output for the whole input, so one Z_FINISH call must reach
    // Z_STREAM_END; any other result gives an empty string.
    std::string out(deflateBound(&stream, uLong(bytes.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}

QString StaticAsset::httpDate(const QDateTime &time)
{
    return QLocale::c().toString(time.toUTC(), httpDateFormat);
}

QDateTime StaticAsset::parseHttpDate(const QString &text)
{
    QDateTime time = QLocale::c().toDateTime(text.trimmed(), httpDateFormat);
    if (time.isValid()) {
        time.setTimeSpec(Qt::UTC);
    }
    return time;
}

} // namespace sim
