#pragma once

// A whole simulation in memory of the test: a temporary database (or PostgreSQL schema, see TestDatabase),
// the real stock universe, a market with a fixed seed and a clock pinned to a trading morning, served on a
// loopback port by the real SOAP endpoint.
// Tests call it through the client's own binding, so every answer also crosses the wire.
#include "HttpFront.h"
#include "HttpRequest.h"
#include "HttpResponse.h"
#include "IRequestHandler.h"
#include "Schema.h"
#include "ServiceSoap.h"
#include "SimService.h"
#include "SoapHandler.h"
#include "TestDatabase.h"
#include "UserRegistry.h"

#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <memory>

class EngineFixture : public ::testing::Test
{
protected:
    /// Wednesday 2026-12-09, 10:00 China time: trading is open.
    static QDateTime tradingMorning() { return QDateTime(QDate(2026, 12, 9), QTime(10, 0), QTimeZone(8 * 3600)); }

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_db = TestDatabase::open(m_dir.filePath(QStringLiteral("sim.db")));
        sim::Schema::migrate(*m_db);
        m_universe = std::make_unique<sim::Universe>(
            sim::Universe::load(QStringLiteral(SIMTRADER_SOURCE_DIR "/data/stocks.csv")));
        m_market = std::make_unique<sim::Market>(*m_universe, 7);
        m_clock = std::make_unique<sim::MarketClock>(
            *sim::MarketClock::parse(QStringLiteral("fixed:2026-12-09T10:00:00+08:00")));
        m_world = std::make_unique<sim::World>(sim::World{*m_db, *m_market, *m_clock,
                                                          sim::PasswordHasher(sim::PasswordHasher::Strength::Minimal),
                                                          sim::ServerConfig{}});
        m_world->config.filesDir = m_dir.filePath(QStringLiteral("files"));
        m_front = std::make_unique<sim::HttpFront>();
        m_front->setLogSink({});
        const int port = m_front->listen(QStringLiteral("127.0.0.1"), 0);
        m_url = QStringLiteral("http://127.0.0.1:%1/webservice/service.asmx").arg(port);
        m_front->addHandler(std::make_unique<sim::SoapHandler>(
            [this](const sim::SoapCall &call) {
                return sim::SimService::forHeader(*m_world, call.header, call.remoteAddress, call.operation);
            },
            m_url));
        m_front->start();
    }

    void TearDown() override { m_front->stop(); }

    /// Registers a user with the usual accounts; returns the user id.
    qint64 addUser(const QString &name, const QString &password = QStringLiteral("secret"), bool vip = false)
    {
        const qint64 id = sim::UserRegistry::create(*m_world, name, password, vip);
        m_passwords.insert(name, password);
        return id;
    }

    /// What a page handler answered to one request.
    struct Page
    {
        bool handled = false;
        int status = 0;
        QString contentType;
        QString body;
        QString location;
        QString allow;
    };

    /// Asks `handler` directly, without the network: `fields` are the form of a POST, else the query.
    static Page serve(sim::IRequestHandler &handler, const QString &method, const QString &path,
                      const QMap<QString, QString> &fields = {})
    {
        sim::HttpRequest request;
        request.method = method;
        request.path = path;
        (method == QStringLiteral("POST") ? request.form : request.query) = fields;
        sim::HttpResponse response;
        Page page;
        page.handled = handler.handle(request, response);
        page.status = response.status;
        page.contentType = response.contentType;
        page.body = QString::fromStdString(response.body);
        for (const auto &[name, value] : response.headers) {
            if (name == QStringLiteral("Location")) {
                page.location = value;
            } else if (name == QStringLiteral("Allow")) {
                page.allow = value;
            }
        }
        return page;
    }

    /// The service as the named user's client sees it (an empty name: before login). A user added here is
    /// logged in first, once, as the client does; any other name calls without a login.
    std::unique_ptr<NS_service::ServiceSoap> as(const QString &name)
    {
        if (m_passwords.contains(name) && !m_loggedIn.contains(name)) {
            logIn(name);
        }
        return NS_service::GetServiceSoap(name, m_url);
    }
    /// Logs the user in from this machine with the password they were added with; returns the errCode.
    int logIn(const QString &name)
    {
        const auto answer =
            NS_service::GetServiceSoap(QString(), m_url)->checkLoginNew201003(name, m_passwords.value(name));
        const int code = answer ? answer->errCode : -1;
        if (code == 0) {
            m_loggedIn.insert(name);
        }
        return code;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<sim::Database> m_db;
    std::unique_ptr<sim::Universe> m_universe;
    std::unique_ptr<sim::Market> m_market;
    std::unique_ptr<sim::MarketClock> m_clock;
    std::unique_ptr<sim::World> m_world;
    std::unique_ptr<sim::HttpFront> m_front;
    QString m_url;
    QHash<QString, QString> m_passwords;
    QSet<QString> m_loggedIn;
};
