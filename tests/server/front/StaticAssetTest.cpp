// A static file served from memory: compressed once, chosen by Accept-Encoding, revalidated with 304.
#include "StaticAsset.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {

// Inflates a gzip stream in 16 KiB passes; window bits 15 + 16 tell zlib to expect a gzip header
// and trailer rather than a bare zlib stream. It returns an empty string when zlib cannot start
// and a marker text when the stream did not end cleanly, so a truncated or non-gzip body can never
// compare equal to the expected text.
std::string gunzip(const std::string &bytes)
{
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) {
        return {};
    }
    std::string out;
    char buffer[16384];
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    stream.avail_in = uInt(bytes.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef *>(buffer);
        stream.avail_out = sizeof buffer;
        result = inflate(&stream, Z_NO_FLUSH);
        // Each pass keeps only what inflate wrote, which is the buffer size minus the space still
        // free. The loop stops on Z_STREAM_END or on any error, including Z_BUF_ERROR when the
        // input runs out early.
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string("<not a gzip stream>");
}

// Header names are compared case-insensitively and the first match wins; an empty result stands
// for an absent header in the checks below.
QString headerOf(const sim::HttpResponse &response, const QString &name)
{
    for (const auto &[key, value] : response.headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

class Asset : public ::testing::Test
{
protected:
    // 2000 lines that cycle through only ten distinct ones make a large, highly repetitive file,
    // which is why the first test can demand gzip output under a tenth of the raw size. The fixed
    // UTC modification time lets Last-Modified be compared with an exact string.
    void SetUp() override
    {
        m_path = m_dir.filePath(u"chart.js"_s);
        for (int i = 0; i < 2000; ++i) {
            m_text += "var series" + std::to_string(i % 10) + " = [1, 2, 3];\n";
        }
        write(m_text, QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC));
    }

    // The file is written and closed before it is reopened to set the time, so a later flush of
    // the written data cannot move the time again. ASSERT_TRUE here only returns from this helper,
    // so after a failed write the calling test still runs on.
    void write(const std::string &text, const QDateTime &modified)
    {
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.data(), qint64(text.size()));
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    sim::HttpResponse get(sim::StaticAsset &asset, const QMap<QString, QString> &headers = {})
    {
        sim::HttpRequest request;
        request.method = u"GET"_s;
        request.path = u"/static/chart.js"_s;
        request.headers = headers;
        sim::HttpResponse response;
        EXPECT_TRUE(asset.serve(request, response));
        return response;
    }

    QTemporaryDir m_dir;
    QString m_path;
    std::string m_text;
};

} // namespace

TEST_F(Asset, CompressedOnceAndServedFromMemory)
{
    sim::StaticAsset asset(m_path, u"text/javascript"_s);
    const QMap<QString, QString> browser{{u"accept-encoding"_s, u"gzip, deflate, br"_s}};
    const sim::HttpResponse first = get(asset, browser);
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.contentType, u"text/javascript"_s);
    EXPECT_EQ(headerOf(first, u"Content-Encoding"_s), u"gzip"_s);
    EXPECT_EQ(headerOf(first, u"Vary"_s), u"Accept-Encoding"_s);
    EXPECT_EQ(headerOf(first, u"Last-Modified"_s), u"Tue, 01 Dec 2026 08:00:00 GMT"_s);
    EXPECT_FALSE(headerOf(first, u"ETag"_s).isEmpty());
    EXPECT_TRUE(headerOf(first, u"Cache-Control"_s).contains(u"max-age="_s));
    EXPECT_LT(first.body.size(), m_text.size() / 10);
    EXPECT_EQ(gunzip(first.body), m_text);

    const sim::HttpResponse second = get(asset, browser);
    const sim::HttpResponse plain = get(asset);
    // Three requests and one compression: the gzip copy is kept and reused, and the request
    // without Accept-Encoding gets the raw bytes with the same ETag as the gzip answer.
    EXPECT_EQ(asset.compressions(), 1) << "the second request reuses the compressed copy";
    EXPECT_EQ(second.body, first.body);
    EXPECT_EQ(plain.body, m_text);
    EXPECT_TRUE(headerOf(plain, u"Content-Encoding"_s).isEmpty());
    EXPECT_EQ(headerOf(plain, u"ETag"_s), headerOf(first, u"ETag"_s));

    // A changed file is read and compressed again, under a new tag.
    const std::string changed = m_text + "var more = 4;\n";
    // A later modification time; on the next request the asset is expected to notice it, reread
    // the file, compress it again and give a different tag.
    write(changed, QDateTime(QDate(2026, 12, 2), QTime(9, 30), Qt::UTC));
    const sim::HttpResponse fresh = get(asset, browser);
    EXPECT_EQ(asset.compressions(), 2);
    EXPECT_EQ(gunzip(fresh.body), changed);
    EXPECT_NE(headerOf(fresh, u"ETag"_s), headerOf(first, u"ETag"_s));
    EXPECT_EQ(headerOf(fresh, u"Last-Modified"_s), u"Wed, 02 Dec 2026 09:30:00 GMT"_s);
}

TEST_F(Asset, RevalidationAnswersNotModified)
{
    sim::StaticAsset asset(m_path, u"text/javascript"_s);
    const QString tag = headerOf(get(asset), u"ETag"_s);
    struct Case
    {
        const char *name;
        QMap<QString, QString> headers;
        int status;
    };
    // If-None-Match decides whenever it is present. A matching tag, its weak W/ form inside a
    // list, or * give 304, while a foreign tag gives 200 even where the date alone would give 304.
    // Without it, If-Modified-Since gives 304 for the same or a later time and 200 for one second
    // earlier or for text that does not parse.
    const Case cases[] = {
        {"same tag", {{u"if-none-match"_s, tag}}, 304},
        {"weak form among others", {{u"if-none-match"_s, u"\"old\", W/"_s + tag}}, 304},
        {"any tag", {{u"if-none-match"_s, u"*"_s}}, 304},
        {"other tag", {{u"if-none-match"_s, u"\"old\""_s}}, 200},
        {"other tag wins over the date",
         {{u"if-none-match"_s, u"\"old\""_s}, {u"if-modified-since"_s, u"Tue, 01 Dec 2026 08:00:00 GMT"_s}},
         200},
        {"same date", {{u"if-modified-since"_s, u"Tue, 01 Dec 2026 08:00:00 GMT"_s}}, 304},
        {"later date", {{u"if-modified-since"_s, u"Wed, 02 Dec 2026 00:00:00 GMT"_s}}, 304},
        {"a second earlier", {{u"if-modified-since"_s, u"Tue, 01 Dec 2026 07:59:59 GMT"_s}}, 200},
        {"unreadable date", {{u"if-modified-since"_s, u"yesterday"_s}}, 200},
    };
    for (const Case &c : cases) {
        const sim::HttpResponse response = get(asset, c.headers);
        EXPECT_EQ(response.status, c.status) << c.name;
        if (c.status == 304) {
            EXPECT_TRUE(response.body.empty()) << c.name;
            EXPECT_EQ(headerOf(response, u"ETag"_s), tag) << c.name;
        } else {
            EXPECT_EQ(response.body, m_text) << c.name;
        }
    }
    // The count is still one, though no request here asked for gzip, and the revalidations did not
    // compress again.
    EXPECT_EQ(asset.compressions(), 1);
}

TEST_F(Asset, MissingFileIsNotServedUntilItAppears)
{
    const QString later = m_dir.filePath(u"later.js"_s);
    sim::StaticAsset asset(later, u"text/javascript"_s);
    sim::HttpRequest request;
    request.method = u"GET"_s;
    sim::HttpResponse response;
    response.status = 299;
    EXPECT_FALSE(asset.serve(request, response));
    EXPECT_EQ(response.status, 299) << "left untouched";
    EXPECT_TRUE(response.headers.isEmpty());

    // Once the file exists, the same asset object serves it, so the file is looked up per request
    // and not only at construction; the request carries no path and is still answered.
    ASSERT_TRUE(QFile::copy(m_path, later));
    EXPECT_TRUE(asset.serve(request, response));
    EXPECT_EQ(response.body, m_text);
}

TEST_F(Asset, TinyFileIsSentAsItIs)
{
    // Six bytes: the gzip header and trailer alone take 18 bytes, so the compressed copy would be
    // larger and the plain bytes are sent without Content-Encoding, even to a gzip client.
    write("var a;", QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC));
    sim::StaticAsset asset(m_path, u"text/javascript"_s);
    const sim::HttpResponse response = get(asset, {{u"accept-encoding"_s, u"gzip"_s}});
    EXPECT_EQ(response.body, "var a;") << "gzip would be larger";
    EXPECT_TRUE(headerOf(response, u"Content-Encoding"_s).isEmpty());
}

TEST(AcceptEncoding, Cases)
{
    struct Case
    {
        QString header;
        bool gzip;
    };
    // Matching ignores case and treats x-gzip as gzip. A q of 0, also when written 0.0 after a
    // space, refuses gzip even when a wildcard follows; a wildcard with a non-zero weight accepts
    // it; a wildcard at q=0 and br alone do not.
    const Case cases[] = {
        {u""_s, false},
        {u"gzip"_s, true},
        {u"GZip"_s, true},
        {u"x-gzip"_s, true},
        {u"deflate, gzip;q=0.5"_s, true},
        {u"br"_s, false},
        {u"gzip;q=0"_s, false},
        {u"gzip; q=0.0, *"_s, false},
        {u"identity, *;q=0.1"_s, true},
        {u"*;q=0"_s, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sim::StaticAsset::acceptsGzip(c.header), c.gzip) << qPrintable(c.header);
    }
}

TEST(HttpDate, BothWays)
{
    // Formatting gives the fixed GMT form with English day and month names, and parsing that form
    // returns an equal UTC moment. Text in any other form parses to an invalid QDateTime, which is
    // what sends the unreadable If-Modified-Since case to 200.
    const QDateTime time(QDate(1994, 11, 6), QTime(8, 49, 37), Qt::UTC);
    EXPECT_EQ(sim::StaticAsset::httpDate(time), u"Sun, 06 Nov 1994 08:49:37 GMT"_s);
    EXPECT_EQ(sim::StaticAsset::parseHttpDate(u"Sun, 06 Nov 1994 08:49:37 GMT"_s), time);
    EXPECT_FALSE(sim::StaticAsset::parseHttpDate(u"Sunday"_s).isValid());
}
