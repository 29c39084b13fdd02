#pragma once

#include "JsonReader.h"
#include "ServiceTypes.h"
#include "UsageError.h"
#include "ValueText.h"

#include <QMap>
#include <QStringList>

namespace NS_tools {

/// Fills a request struct from `name=value` command-line arguments by visiting it. Every parameter of the
/// operation must be given exactly once and nothing else; a value that does not read as its type throws
/// UsageError. Lists of scalars are comma-separated (an empty value is an empty list); records and lists of
/// records are JSON keyed by element names.
class ParameterParser
{
public:
    template <class Request> static Request parse(const QStringList &arguments);

    /// "name=type name=type ..." of a request, for messages.
    template <class Request> static QString signature();

private:
    /// The arguments by name; throws on an argument without '=', an empty name or a name given twice.
    static QMap<QString, QString> split(const QStringList &arguments);
    static QJsonValue parseJson(const QString &name, const QString &text);
    [[noreturn]] static void failValue(const QString &name, const QString &text, const QString &expected);

    template <class T> static void parseValue(const QString &name, const QString &text, T &value);
};

template <class Request> QString ParameterParser::signature()
{
    QStringList parts;
    const Request request{};
    Request::visit(request, [&]<class T>(const char *name, const T &) {
        QString part = QLatin1String(name) + QLatin1Char('=') + NS_service::xsdTypeName<T>();
        if constexpr (NS_service::Record<T>) {
            // A record is JSON: name its keys so it can be written without looking them up.
            QStringList keys;
            const T record{};
            T::visit(record, [&](const char *key, const auto &) { keys << QLatin1String(key); });
            part += QStringLiteral(" (JSON with ") + keys.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        parts << part;
    });
    return parts.join(QLatin1Char(' '));
}

template <class Request> Request ParameterParser::parse(const QStringList &arguments)
{
    const QMap<QString, QString> given = split(arguments);
    const QString operation = QLatin1String(Request::operationName);
    Request request;
    QStringList known;
    Request::visit(request, [&](const char *name, const auto &) { known << QLatin1String(name); });

    // Names first, so a misspelt name is reported as such and not as a missing parameter.
    const auto takes = [&] { return known.isEmpty() ? QStringLiteral("no parameters") : signature<Request>(); };
    for (auto it = given.constBegin(); it != given.constEnd(); ++it) {
        if (!known.contains(it.key())) {
            throw UsageError(
                QStringLiteral("%1 has no parameter \"%2\"; it takes %3").arg(operation, it.key(), takes()));
        }
    }
    QStringList missing;
    for (const QString &name : std::as_const(known)) {
        if (!given.contains(name)) {
            missing << name;
        }
    }
    if (!missing.isEmpty()) {
        throw UsageError(QStringLiteral("%1: missing parameter %2 (every parameter is required); it takes %3")
                             .arg(operation, missing.join(QStringLiteral(", ")), takes()));
    }

    Request::visit(request, [&](const char *name, auto &member) {
        const QString key = QLatin1String(name);
        parseValue(key, given.value(key), member);
    });
    return request;
}

template <class T> void ParameterParser::parseValue(const QString &name, const QString &text, T &value)
{
    using namespace NS_service;
    if constexpr (Record<T>) {
        JsonReader::read(parseJson(name, text), value, name);
    } else if constexpr (IsList<T>::value) {
        if constexpr (Record<typename IsList<T>::Item>) {
            JsonReader::read(parseJson(name, text), value, name);
        } else {
            value.clear();
            if (text.isEmpty()) {
                return;
            }
            for (const QString &part : text.split(QLatin1Char(','))) {
                if (!ValueText::read(part, value.emplace_back())) {
                    failValue(name, part, ValueText::describe(value.back()));
                }
            }
        }
    } else {
        if (!ValueText::read(text, value)) {
            failValue(name, text, ValueText::describe(value));
        }
    }
}

} // namespace NS_tools
