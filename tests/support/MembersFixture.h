#pragma once

// EngineFixture with the shortcuts the account, group, expert and statistics tests share: account ids by
// owner, rows written straight into the tables, and fault checks.
#include "EngineFixture.h"
#include "Formatting.h"
#include "ServiceErrors.h"

#include <QTimeZone>

class MembersFixture : public EngineFixture
{
protected:
    /// The ids of the user's accounts in display order.
    QList<qint64> accountsOf(const QString &name)
    {
        return m_db->read([&](sim::Transaction &tx) {
            sim::Statement rows = tx.prepare(
                "SELECT a.id FROM accounts a JOIN users u ON u.id = a.user_id WHERE u.name = ? ORDER BY a.id");
            rows.bindAll(name);
            QList<qint64> ids;
            while (rows.step()) {
                ids.append(rows.int64(0));
            }
            return ids;
        });
    }
    QString idText(qint64 id) { return QString::number(id); }

    qint64 scalar(const char *sql, qint64 argument)
    {
        return m_db->read([&](sim::Transaction &tx) {
            sim::Statement statement = tx.prepare(sql);
            statement.bindAll(argument);
            return statement.step() ? statement.int64(0) : qint64(-1);
        });
    }

    void snapshot(qint64 account, const QString &day, qint64 valueFen)
    {
        m_db->write([&](sim::Transaction &tx) {
            tx.prepare("INSERT INTO snapshots (account_id, day, value) VALUES (?, ?, ?)")
                .bindAll(account, day, valueFen)
                .run();
        });
    }

    /// A log row at a China wall-clock time.
    void trade(qint64 account, const QString &kind, const QString &nature, const QString &code, qint64 quantity,
               qint64 amountFen, const QDateTime &chinaTime)
    {
        m_db->write([&](sim::Transaction &tx) {
            tx.prepare("INSERT INTO trades (account_id, kind, nature, code, name, quantity, amount, time, result) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .bindAll(account, kind, nature, code, QStringLiteral("股票") + code, quantity, amountFen,
                         sim::Formatting::storedTime(chinaTime), QStringLiteral("成交"))
                .run();
        });
    }
    static QDateTime china(int year, int month, int day, int hour, int minute = 0)
    {
        return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone(8 * 3600));
    }

    /// The fault code a call ends with; empty when it does not fault.
    template <class Call> static QString faultOf(Call &&call)
    {
        try {
            call();
        } catch (const NS_service::ServiceFault &fault) {
            return fault.code();
        }
        return {};
    }
};
