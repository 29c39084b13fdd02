/*
 * Holds the non-template steps of ParameterParser::parse: splitting arguments into names and
 * values, parsing a JSON parameter and throwing a value error.
 */
#include "ParameterParser.h"

#include <QJsonDocument>
#include <QJsonParseError>

using namespace Qt::StringLiterals;

namespace NS_tools {

QMap<QString, QString> ParameterParser::split(const QStringList &arguments)
{
    QMap<QString, QString> given;
    for (const QString &argument : arguments) {
        const qsizetype equals = argument.indexOf(u'=');
        // indexOf gives -1 without '=' and 0 for an empty name, so both fail here; the value is
        // everything after the first '=', so "a=b=c" gives a the value "b=c", and "a=" gives an
        // empty value.
        if (equals <= 0) {
            throw UsageError(u"\"%1\" is not a parameter: write name=value"_s.arg(argument));
        }
        const QString name = argument.left(equals);
        if (given.contains(name)) {
            throw UsageError(u"parameter \"%1\" is given twice"_s.arg(name));
        }
        given.insert(name, argument.mid(equals + 1));
    }
    return given;
}

QJsonValue ParameterParser::parseJson(const QString &name, const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw UsageError(
            u"parameter \"%1\": not JSON: %2 at offset %3"_s.arg(name, error.errorString()).arg(error.offset));
    }
    // A scalar document such as 5 is refused, since only records and lists of records are given as
    // JSON.
    if (document.isObject()) {
        return document.object();
    }
    if (document.isArray()) {
        return document.array();
    }
    throw UsageError(u"parameter \"%1\": expected a JSON object or array"_s.arg(name));
}

void ParameterParser::failValue(const QString &name, const QString &text, const QString &expected)
{
    throw UsageError(u"parameter \"%1\": \"%2\" is not %3"_s.arg(name, text, expected));
}

} // namespace NS_tools
