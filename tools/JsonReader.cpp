/*
 * Reads JSON values into scalar service values and builds the error messages for JsonReader's
 * template read, which walks optionals, records and lists and ends in the readScalar overloads
 * here. Each failure throws UsageError with the element path first, as in "info.list[2]: expected
 * a number, got a string". String-kinded scalars go through readText, which checks the JSON kind
 * and then the text with ValueText; integers go through readWhole, which checks the JSON number
 * for wholeness and range.
 */
#include "JsonReader.h"

#include "ValueText.h"

#include <QJsonDocument>
#include <QStringList>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace NS_tools {

namespace {
// Names a JSON kind for the "got ..." part of messages; Undefined, and any kind not listed, gives
// "nothing".
QString kindOf(const QJsonValue &json)
{
    switch (json.type()) {
    case QJsonValue::Null:
        return u"null"_s;
    case QJsonValue::Bool:
        return u"a boolean"_s;
    case QJsonValue::Double:
        return u"a number"_s;
    case QJsonValue::String:
        return u"a string"_s;
    case QJsonValue::Array:
        return u"an array"_s;
    case QJsonValue::Object:
        return u"an object"_s;
    case QJsonValue::Undefined:
        break;
    }
    return u"nothing"_s;
}
} // namespace

void JsonReader::fail(const QString &path, const QString &expected, const QJsonValue &json)
{
    throw UsageError(u"%1: expected %2, got %3"_s.arg(path, expected, kindOf(json)));
}

// An empty path gives the key alone, and "info" with "startTime" gives "info.startTime".
QString JsonReader::member(const QString &path, const QString &key)
{
    return path.isEmpty() ? key : path + u'.' + key;
}

// Reports only the first unknown key met; the known names are sorted because a QSet has no fixed
// order, so the list in the message is stable.
void JsonReader::rejectUnknownKeys(const QJsonObject &object, const QSet<QString> &known, const QString &path)
{
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!known.contains(it.key())) {
            QStringList names(known.cbegin(), known.cend());
            names.sort();
            throw UsageError(u"%1: unknown element \"%2\" (elements: %3)"_s.arg(path, it.key(), names.join(u", "_s)));
        }
    }
}

template <class T> void JsonReader::readText(const QJsonValue &json, T &value, const QString &path)
{
    // A wrong JSON kind and a bad text get different messages: the number 5 for a date fails here,
    // while a string like "tomorrow" fails below.
    if (!json.isString()) {
        fail(path, ValueText::describe(value) + u" as a string"_s, json);
    }
    if (!ValueText::read(json.toString(), value)) {
        throw UsageError(u"%1: \"%2\" is not %3"_s.arg(path, json.toString(), ValueText::describe(value)));
    }
}

double JsonReader::readWhole(const QJsonValue &json, double minimum, double maximum, const QString &what,
                             const QString &path)
{
    if (!json.isDouble()) {
        fail(path, what, json);
    }
    const double number = json.toDouble();
    // trunc catches fractions, since 2.5 truncates to 2 and differs; the range check keeps the
    // casts in the callers within the target type.
    if (std::trunc(number) != number || number < minimum || number > maximum) {
        throw UsageError(u"%1: %2 is not %3"_s.arg(path, QString::number(number, 'g', 17), what));
    }
    return number;
}

void JsonReader::readScalar(const QJsonValue &json, QString &value, const QString &path)
{
    readText(json, value, path);
}

void JsonReader::readScalar(const QJsonValue &json, qint32 &value, const QString &path)
{
    value = static_cast<qint32>(readWhole(json, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max(),
                                          ValueText::describe(value), path));
}

void JsonReader::readScalar(const QJsonValue &json, quint32 &value, const QString &path)
{
    // The minimum of 0 refuses -1 here, before any cast to unsigned.
    value =
        static_cast<quint32>(readWhole(json, 0, std::numeric_limits<quint32>::max(), ValueText::describe(value), path));
}

void JsonReader::readScalar(const QJsonValue &json, bool &value, const QString &path)
{
    // Only JSON true and false are taken; the strings "true" or "1" that ValueText accepts are
    // refused here.
    if (!json.isBool()) {
        fail(path, u"true or false"_s, json);
    }
    value = json.toBool();
}

void JsonReader::readScalar(const QJsonValue &json, NS_service::TXSDecimal &value, const QString &path)
{
    // A number is taken too, as long as its shortest text is a plain decimal (no exponent); a string keeps
    // the digits exactly as written.
    if (json.isDouble()) {
        const QString text = NS_service::TXSDecimal::fromDouble(json.toDouble()).text();
        if (!ValueText::read(text, value)) {
            throw UsageError(u"%1: %2 is not %3"_s.arg(path, text, ValueText::describe(value)));
        }
        return;
    }
    readText(json, value, path);
}

void JsonReader::readScalar(const QJsonValue &json, NS_service::TXSDateTime &value, const QString &path)
{
    readText(json, value, path);
}

void JsonReader::readScalar(const QJsonValue &json, QByteArray &value, const QString &path)
{
    readText(json, value, path);
}

void JsonReader::readScalar(const QJsonValue &json, NS_service::XmlFragment &value, const QString &path)
{
    readText(json, value, path);
}

} // namespace NS_tools
