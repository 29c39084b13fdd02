#pragma once

#include <QString>

#include <stdexcept>

namespace NS_service {

/// The HTTP request could not be made or completed: name resolution, refused or reset connection,
/// time-out, or an HTTP error answer that carries no SOAP fault. Callers show networkFailureText().
class TransportError : public std::runtime_error
{
public:
    explicit TransportError(const QString &detail) : std::runtime_error(detail.toStdString()), m_detail(detail) {}
    /// What went wrong, for logs; the user sees networkFailureText().
    const QString &detail() const { return m_detail; }

private:
    QString m_detail;
};

/// The service answered, but with a SOAP fault, or with something that cannot be read as the answer.
class ServiceFault : public std::runtime_error
{
public:
    explicit ServiceFault(const QString &reason, const QString &code = QString())
        : std::runtime_error(reason.toStdString()), m_reason(reason), m_code(code)
    {}
    /// The fault's reason text, or what made the answer unreadable.
    const QString &reason() const { return m_reason; }
    /// The fault code ("soap:Receiver", "soap:Sender"); empty for an unreadable answer.
    const QString &code() const { return m_code; }

private:
    QString m_reason;
    QString m_code;
};

} // namespace NS_service
