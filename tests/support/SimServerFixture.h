#pragma once

#include "ServerOptions.h"
#include "SimServer.h"
#include "World.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

/// A real simserver in-process on a free loopback port, with a temporary SQLite file, a fixed clock
/// (a trading morning unless a test says otherwise) and a fixed seed. Client tests point the binding at url().
class SimServerFixture
{
public:
    static QString tradingMorning() { return QStringLiteral("fixed:2026-12-09T10:00:00+08:00"); }

    explicit SimServerFixture(const QString &clock = tradingMorning(), quint64 seed = 7);
    ~SimServerFixture();

    /// The service address, http://127.0.0.1:PORT/webservice/service.asmx.
    QString url() const { return m_server->url(); }
    /// http://127.0.0.1:PORT, for the web pages.
    QString base() const;
    sim::World &world() { return m_server->world(); }
    sim::SimServer &server() { return *m_server; }
    qint64 addUser(const QString &name, const QString &password, bool vip = false);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<sim::SimServer> m_server;
};
