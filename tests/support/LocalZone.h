#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

/// Sets TZ for one scope, so that this machine's local time is a zone far from the exchange's (neither
/// China time nor UTC); the previous zone comes back at the end of the scope.
class LocalZone
{
public:
    explicit LocalZone(const char *zone) : m_saved(qgetenv("TZ")), m_hadZone(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (m_hadZone) {
            qputenv("TZ", m_saved);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    LocalZone(const LocalZone &) = delete;
    LocalZone &operator=(const LocalZone &) = delete;

private:
    QByteArray m_saved;
    bool m_hadZone;
};
