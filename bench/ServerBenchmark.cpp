// simserver under load from wrk over loopback (keep-alive, 50 connections): quotes, buys rotating over many
// accounts, and a bare handler of the same HTTP front returning a fixed body, all in one run.
// Prints requests per second and the ratios; asserts nothing.
#include "Database.h"
#include "HeaderPassword.h"
#include "HttpFront.h"
#include "HttpRequest.h"
#include "HttpResponse.h"
#include "ServiceSettings.h"
#include "ServiceSoap.h"
#include "SimServer.h"
#include "SimService.h"
#include "SoapEnvelope.h"
#include "SoapHandler.h"
#include "World.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>

#include <cstdio>

using namespace NS_service;
using namespace Qt::StringLiterals;

namespace {

// Quotes text as a Lua string literal. Backslashes are doubled first, so the backslashes added
// before quotes and newlines are not doubled again; for example, a"b becomes "a\"b".
QString luaString(const std::string &text)
{
    QString escaped = QString::fromStdString(text);
    escaped.replace(u"\\"_s, u"\\\\"_s).replace(u"\""_s, u"\\\""_s).replace(u"\n"_s, u"\\n"_s);
    return u"\""_s + escaped + u"\""_s;
}

// The SOAP action is the service namespace with the operation name appended, and it is placed
// inside the content type that wrk sends.
QString contentType(const char *operation)
{
    return QString::fromStdString("application/soap+xml; charset=\"utf-8\";action=\"" +
                                  ServiceSettings::values().namespaceUri.toStdString() + operation + "\"");
}

/// A wrk script that sends the given bodies in turn.
QString script(const QList<std::string> &bodies, const char *operation)
{
    QString lua = u"wrk.method = \"POST\"\nwrk.headers[\"Content-Type\"] = "_s +
                  luaString(contentType(operation).toStdString()) + u"\nlocal bodies = {\n"_s;
    for (const std::string &body : bodies) {
        lua += luaString(body) + u",\n"_s;
    }
    // The request function cycles i through 1, 2, …, n and back to 1, so each body is sent in
    // turn; with one body, every request is the same.
    lua += u"}\nlocal i = 0\nrequest = function()\n  i = i % #bodies + 1\n  return wrk.format(nil, nil, nil, "
           u"bodies[i])\nend\n"_s;
    return lua;
}

// Runs wrk with 2 threads and 50 connections for the given seconds and returns its requests per
// second. It returns 0 when wrk does not finish within those seconds plus 30 s, or when wrk prints
// no rate. Non-2xx answers are reported to stderr, and the returned rate still includes them.
double run(const QString &url, const QString &scriptPath, int seconds)
{
    QProcess wrk;
    wrk.start(u"wrk"_s, {u"-t2"_s, u"-c50"_s, u"-d%1s"_s.arg(seconds), u"-s"_s, scriptPath, url});
    if (!wrk.waitForFinished(seconds * 1000 + 30000)) {
        std::fprintf(stderr, "wrk did not finish\n");
        return 0;
    }
    const QString output = QString::fromUtf8(wrk.readAllStandardOutput());
    const auto match = QRegularExpression(u"Requests/sec:\\s+([0-9.]+)"_s).match(output);
    const auto errors = QRegularExpression(u"Non-2xx or 3xx responses: (\\d+)"_s).match(output);
    if (errors.hasMatch()) {
        std::fprintf(stderr, "%s: %s non-2xx answers\n", qPrintable(scriptPath), qPrintable(errors.captured(1)));
    }
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

/// Returns the same small answer to every request: the floor of the front's own cost.
class BareHandler : public sim::IRequestHandler
{
public:
    // Ignores the request entirely; the answer was built once, in m_body.
    bool handle(const sim::HttpRequest &, sim::HttpResponse &response) override
    {
        response.contentType = u"application/soap+xml; charset=utf-8"_s;
        response.body = m_body;
        return true;
    }

private:
    std::string m_body = soap::writeFault(u"Receiver"_s, u"bare"_s);
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Each wrk run lasts at least 1 second, 5 by default.
    const int seconds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    sim::ServerOptions options;
    options.databasePath = dir.filePath(u"bench.db"_s);
    // server.url() below gives the address actually in use.
    options.listenPort = 0;
    options.clock = u"always-open"_s;
    options.dataDir = QStringLiteral(SIMTRADER_SOURCE_DIR "/data");
    // Minimal strength keeps the 2000 logins below cheap.
    sim::SimServer server(options, {sim::PasswordHasher::Strength::Minimal, false});
    server.start();
    const QString url = server.url();

    // Many accounts, so buys do not all queue on one account's row.
    const int users = 2000;
    QList<std::string> buys;
    const QString code = u"600000"_s;
    for (int i = 0; i < users; ++i) {
        // Padded to at least three digits: bench000 to bench999, then bench1000 to bench1999.
        const QString name = u"bench%1"_s.arg(i, 3, 10, QLatin1Char('0'));
        server.createUser(name, u"pw"_s);
        const auto login = GetServiceSoap(name, url)->checkLoginNew201003(name, u"pw"_s);
        const QString account = QString::number(login->acountList->at(0).accountID);
        MyHeader header;
        header.Username = u"vevidera"_s;
        // The header password is made for today's date when the bodies are built, and wrk replays
        // these bodies unchanged.
        header.Password = headerPassword(name, QDate::currentDate());
        buys.append(soap::writeRequest(Op::DOBuyNow_vip{code, QString(), QString(), u"100"_s, account, name, u"0"_s,
                                                        u"实时买入"_s, u"0"_s, u"0"_s},
                                       header, ServiceSettings::values().namespaceUri));
    }
    MyHeader anonymous;
    anonymous.Username = u"vevidera"_s;
    anonymous.Password = QString();
    // Unlike the buys, the quote is sent with an empty header password.
    const std::string quote =
        soap::writeRequest(Op::getHangQing_v3{code}, anonymous, ServiceSettings::values().namespaceUri);

    // The endpoint's own cost per quote, on one thread, without HTTP.
    {
        sim::World &world = server.world();
        // Builds a SOAP handler on the running server's world that makes a service for each call
        // from its header, address and operation. The loop below therefore times the endpoint
        // without any socket.
        sim::SoapHandler handler(
            [&world](const sim::SoapCall &call) {
                return sim::SimService::forHeader(world, call.header, call.remoteAddress, call.operation);
            },
            url);
        sim::HttpRequest request;
        request.method = u"POST"_s;
        request.path = u"/webservice/service.asmx"_s;
        request.headers.insert(u"content-type"_s, u"application/soap+xml; charset=utf-8"_s);
        request.remoteAddress = u"127.0.0.1"_s;
        request.body = quote;
        // The number of rounds comes from the second argument, 20000 by default.
        const int rounds = argc > 2 ? atoi(argv[2]) : 20000;
        const auto started = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i) {
            sim::HttpResponse response;
            handler.handle(request, response);
        }
        const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - started;
        std::printf("getHangQing_v3 in the endpoint alone: %.1f us per request\n", spent.count() / rounds);
    }

    sim::HttpFront bare;
    bare.setLogSink({});
    bare.addHandler(std::make_unique<BareHandler>());
    // listen returns the port it bound, which goes into the bare run's URL.
    const int barePort = bare.listen(u"127.0.0.1"_s, 0);
    bare.start();

    auto writeScript = [&](const QString &name, const QString &text) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(text.toUtf8());
        return file.fileName();
    };
    const QString quoteScript = writeScript(u"quote.lua"_s, script({quote}, "getHangQing_v3"));
    const QString buyScript = writeScript(u"buy.lua"_s, script(buys, "DOBuyNow_vip"));

    // The bare front also gets the quote script; its handler ignores the body, so only the front's
    // HTTP work is measured. The runs go one after another and do not compete for cores.
    const double bareRate = run(u"http://127.0.0.1:%1/webservice/service.asmx"_s.arg(barePort), quoteScript, seconds);
    const double quoteRate = run(url, quoteScript, seconds);
    const double buyRate = run(url, buyScript, seconds);
    // Only the buy run adds trades, so counting them after all three runs gives the buy run's
    // fills, which are divided by its seconds below.
    const qint64 fills = server.world().db.read([](sim::Transaction &tx) {
        sim::Statement count = tx.prepare("SELECT COUNT(*) FROM trades");
        count.step();
        return count.int64(0);
    });
    bare.stop();
    server.stop();

    std::printf("bare handler      %10.0f requests/s\n", bareRate);
    std::printf("getHangQing_v3    %10.0f requests/s  (%.2f of bare; target 0.60)\n", quoteRate,
                bareRate > 0 ? quoteRate / bareRate : 0.0);
    std::printf("DOBuyNow_vip      %10.0f requests/s  (target 3000, SQLite WAL, synchronous NORMAL)\n", buyRate);
    std::printf("                  %10.0f of them filled per second (the rest found the cash spent)\n",
                double(fills) / seconds);
    return 0;
}
