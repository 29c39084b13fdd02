#pragma once

// A whole simulation in memory of the test: a temporary database, the real stock universe, a market with a
// fixed seed and a clock pinned to a trading morning. Services are made for a named caller, as the front
// does after reading the header.
#include "Schema.h"
#include "SimService.h"
#include "UserRegistry.h"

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
        m_db = sim::Database::openSqlite(m_dir.filePath(QStringLiteral("sim.db")));
        sim::Schema::migrate(*m_db);
        m_universe = std::make_unique<sim::Universe>(sim::Universe::load(QStringLiteral(SIMTRADER_SOURCE_DIR "/data/stocks.csv")));
        m_market = std::make_unique<sim::Market>(*m_universe, 7);
        m_clock = std::make_unique<sim::MarketClock>(*sim::MarketClock::parse(QStringLiteral("fixed:2026-12-09T10:00:00+08:00")));
        m_world = std::make_unique<sim::World>(sim::World{*m_db, *m_market, *m_clock,
                                                          sim::PasswordHasher(sim::PasswordHasher::Strength::Minimal),
                                                          sim::ServerConfig{}});
    }

    /// Registers a user with the usual accounts; returns the user id.
    qint64 addUser(const QString &name, const QString &password = QStringLiteral("secret"), bool vip = false)
    {
        return sim::UserRegistry::create(*m_world, name, password, vip);
    }

    /// The service as the named user sees it (an empty name: before login).
    std::unique_ptr<sim::SimService> as(const QString &name)
    {
        sim::Caller caller;
        if (!name.isEmpty()) {
            caller = m_db->read([&](sim::Transaction &tx) {
                sim::Statement user = tx.prepare("SELECT id, name FROM users WHERE name = ?");
                user.bindAll(name);
                return user.step() ? sim::Caller{user.int64(0), user.text(1)} : sim::Caller{};
            });
        }
        return std::make_unique<sim::SimService>(*m_world, caller);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<sim::Database> m_db;
    std::unique_ptr<sim::Universe> m_universe;
    std::unique_ptr<sim::Market> m_market;
    std::unique_ptr<sim::MarketClock> m_clock;
    std::unique_ptr<sim::World> m_world;
};
