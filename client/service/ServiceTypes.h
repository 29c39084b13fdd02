#pragma once

// Type names used by ServiceOperations.def and the traits the codec dispatches on.

#include "ServiceRecords.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <type_traits>

namespace NS_service {

using String = QString;
using Int = qint32;
using Boolean = bool;
using Decimal = TXSDecimal;
using Base64Binary = QByteArray;
using None = void;

/// A record: a struct with a wire type name and a visit function listing its elements.
template <class T>
concept Record = requires
{
    T::typeName;
};

template <class T> struct IsList : std::false_type
{};
template <class T> struct IsList<QList<T>> : std::true_type
{
    using Item = T;
};
template <> struct IsList<QStringList> : std::true_type
{
    using Item = QString;
};

template <class T> struct IsOptional : std::false_type
{};
template <class T> struct IsOptional<std::optional<T>> : std::true_type
{
    using Value = T;
};

/// What an operation returns for a result type of the table: a record result may be absent (missing or
/// nil element), everything else has an empty value (an empty list, an empty string, 0, false).
template <class T> struct ResultOf
{
    using type = T;
};
template <Record T> struct ResultOf<T>
{
    using type = std::optional<T>;
};
template <class T> using ResultType = typename ResultOf<T>::type;

namespace detail {
template <class T> struct XsdName;
#define NS_SERVICE_XSD_NAME(Type, Name)                                                                                \
    template <> struct XsdName<Type>                                                                                   \
    {                                                                                                                  \
        static constexpr const char *value = Name;                                                                     \
    };
NS_SERVICE_XSD_NAME(QString, "string")
NS_SERVICE_XSD_NAME(qint32, "int")
NS_SERVICE_XSD_NAME(quint32, "unsignedInt")
NS_SERVICE_XSD_NAME(bool, "boolean")
NS_SERVICE_XSD_NAME(TXSDecimal, "decimal")
NS_SERVICE_XSD_NAME(TXSDateTime, "dateTime")
NS_SERVICE_XSD_NAME(QByteArray, "base64Binary")
#undef NS_SERVICE_XSD_NAME
template <Record T> struct XsdName<T>
{
    static constexpr const char *value = T::typeName;
};
} // namespace detail

/// The element name of one item of a list: the item's type name ("string", "int", "AccountInfo").
template <class List> constexpr const char *listItemName()
{
    return detail::XsdName<typename IsList<List>::Item>::value;
}

/// The XML Schema name of a simple type, the record name of a record, the ArrayOf... name of a list.
template <class T> QString xsdTypeName()
{
    using U = std::remove_cvref_t<T>;
    if constexpr (IsList<U>::value) {
        QString item = QString::fromLatin1(listItemName<U>());
        item[0] = item[0].toUpper();
        return QStringLiteral("ArrayOf") + item;
    } else {
        return QString::fromLatin1(detail::XsdName<U>::value);
    }
}

} // namespace NS_service
