#pragma once

#include <QString>

#include <stdexcept>

namespace NS_tools {

/// The command line cannot be carried out as given: an unknown operation or option, a missing, unknown or
/// malformed parameter. The message says what to change; the program exits with 64.
class UsageError : public std::runtime_error
{
public:
    explicit UsageError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

} // namespace NS_tools
