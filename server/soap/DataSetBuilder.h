#pragma once

#include "ServiceRecords.h"

#include <QList>
#include <QString>

#include <optional>
#include <type_traits>

namespace sim {

/// A data-set answer: an xs:schema describing one table followed by a diffgram holding its rows, the
/// fragment that the data-set operations carry verbatim. Each element declares the namespaces it uses,
/// so the fragment reads on its own. A null value leaves its column out of the row.
class DataSetBuilder
{
public:
    struct Column
    {
        QString name;
        QString xsdType; ///< "string", "int", "decimal", "dateTime", ...
    };

    explicit DataSetBuilder(QList<Column> columns);

    /// One value per column, in column order (missing trailing values are nulls).
    void addRow(const QList<std::optional<QString>> &values);
    NS_service::XmlFragment fragment() const;

    /// The data set of flat records: one column per element, one row per record.
    template <class Record> static NS_service::XmlFragment fromRecords(const QList<Record> &records)
    {
        QList<Column> columns;
        const Record empty{};
        Record::visit(empty, [&](const char *name, const auto &member) {
            columns.append({QString::fromLatin1(name), typeOf(member)});
        });
        DataSetBuilder builder(columns);
        for (const Record &record : records) {
            QList<std::optional<QString>> values;
            Record::visit(record, [&](const char *, const auto &member) { values.append(textOf(member)); });
            builder.addRow(values);
        }
        return builder.fragment();
    }

    /// Text as XML character data: markup escaped, characters XML cannot carry dropped.
    static QString escape(const QString &text);

private:
    template <class T> static QString typeOf(const T &)
    {
        using U = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<U, std::optional<QString>>) {
            return QStringLiteral("string");
        } else if constexpr (std::is_same_v<U, NS_service::TXSDecimal>) {
            return QStringLiteral("decimal");
        } else if constexpr (std::is_same_v<U, NS_service::TXSDateTime>) {
            return QStringLiteral("dateTime");
        } else if constexpr (std::is_same_v<U, bool>) {
            return QStringLiteral("boolean");
        } else if constexpr (std::is_same_v<U, quint32>) {
            return QStringLiteral("unsignedInt");
        } else {
            static_assert(std::is_same_v<U, qint32>, "data sets hold flat records only");
            return QStringLiteral("int");
        }
    }
    template <class T> static std::optional<QString> textOf(const T &member)
    {
        using U = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<U, std::optional<QString>>) {
            return member;
        } else if constexpr (std::is_same_v<U, NS_service::TXSDecimal> || std::is_same_v<U, NS_service::TXSDateTime>) {
            return member.isEmpty() ? std::nullopt : std::optional<QString>(member.text());
        } else if constexpr (std::is_same_v<U, bool>) {
            return member ? QStringLiteral("true") : QStringLiteral("false");
        } else {
            return QString::number(member);
        }
    }

    QList<Column> m_columns;
    QString m_rows;
    int m_rowCount = 0;
};

} // namespace sim
