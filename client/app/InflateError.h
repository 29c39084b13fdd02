#pragma once

#include <QString>

#include <stdexcept>

namespace Option {

/// Why a compressed file could not be unpacked; what() is UTF-8.
class InflateError : public std::runtime_error
{
public:
    explicit InflateError(const QString &message) : std::runtime_error(message.toStdString()) {}

    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace Option
