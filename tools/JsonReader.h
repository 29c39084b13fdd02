#pragma once

#include "ServiceTypes.h"
#include "UsageError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>

namespace NS_tools {

/// A service value from JSON, the inverse of JsonWriter: a record from an object keyed by its element
/// names (through the record's visit function), a list from an array, a scalar from the JSON kind that
/// JsonWriter gives it. Elements left out stay absent or zero; an unknown key, a wrong JSON kind or a
/// malformed text throws UsageError naming the element's path.
class JsonReader
{
public:
    /// `path` names the value in messages ("info", then "info.startTime", "info.list[2]").
    template <class T> static void read(const QJsonValue &json, T &value, const QString &path);

private:
    static void readScalar(const QJsonValue &json, QString &value, const QString &path);
    static void readScalar(const QJsonValue &json, qint32 &value, const QString &path);
    static void readScalar(const QJsonValue &json, quint32 &value, const QString &path);
    static void readScalar(const QJsonValue &json, bool &value, const QString &path);
    static void readScalar(const QJsonValue &json, NS_service::TXSDecimal &value, const QString &path);
    static void readScalar(const QJsonValue &json, NS_service::TXSDateTime &value, const QString &path);
    static void readScalar(const QJsonValue &json, QByteArray &value, const QString &path);
    static void readScalar(const QJsonValue &json, NS_service::XmlFragment &value, const QString &path);

    /// A JSON string read with ValueText.
    template <class T> static void readText(const QJsonValue &json, T &value, const QString &path);
    /// A JSON number that is a whole number within [minimum, maximum].
    static double readWhole(const QJsonValue &json, double minimum, double maximum, const QString &what,
                            const QString &path);

    [[noreturn]] static void fail(const QString &path, const QString &expected, const QJsonValue &json);
    static QString member(const QString &path, const QString &key);
    static void rejectUnknownKeys(const QJsonObject &object, const QSet<QString> &known, const QString &path);
};

template <class T> void JsonReader::read(const QJsonValue &json, T &value, const QString &path)
{
    using namespace NS_service;
    if constexpr (IsOptional<T>::value) {
        if (json.isNull()) {
            value.reset();
        } else {
            read(json, value.emplace(), path);
        }
    } else if constexpr (Record<T>) {
        if (!json.isObject()) {
            fail(path, QStringLiteral("a JSON object of %1").arg(QLatin1String(T::typeName)), json);
        }
        const QJsonObject object = json.toObject();
        QSet<QString> known;
        T::visit(value, [&](const char *name, auto &field) {
            const QString key = QLatin1String(name);
            known.insert(key);
            const auto found = object.constFind(key);
            if (found != object.constEnd()) {
                read(found.value(), field, member(path, key));
            }
        });
        rejectUnknownKeys(object, known, path);
    } else if constexpr (IsList<T>::value) {
        if (!json.isArray()) {
            fail(path, QStringLiteral("a JSON array"), json);
        }
        const QJsonArray array = json.toArray();
        value.clear();
        for (qsizetype i = 0; i < array.size(); ++i) {
            read(array.at(i), value.emplace_back(), path + QLatin1Char('[') + QString::number(i) + QLatin1Char(']'));
        }
    } else {
        readScalar(json, value, path);
    }
}

} // namespace NS_tools
