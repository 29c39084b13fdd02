#pragma once

#include "ServiceTypes.h"

#include <QByteArray>

namespace NS_tools {

/// Indented JSON text of a service value. Records become objects whose members follow the record's visit
/// order (QJsonObject would sort them), lists become arrays, ints and booleans JSON numbers and literals.
/// Decimals and dates keep their wire text as strings, binary data is a base64 string and a data set is
/// its XML as one string. Absent optional elements are left out; an absent value at the top is null.
class JsonWriter
{
public:
    template <class T> static QByteArray toJson(const T &value)
    {
        JsonWriter writer;
        writer.write(value);
        writer.m_out += '\n';
        return writer.m_out;
    }

    /// The text of an answer that carries no value.
    static QByteArray null() { return QByteArrayLiteral("null\n"); }

private:
    template <class T> void write(const T &value);

    void writeScalar(const QString &value);
    void writeScalar(qint32 value);
    void writeScalar(quint32 value);
    void writeScalar(bool value);
    void writeScalar(const NS_service::TXSDecimal &value);
    void writeScalar(const NS_service::TXSDateTime &value);
    void writeScalar(const QByteArray &value);
    void writeScalar(const NS_service::XmlFragment &value);

    void open(char bracket);
    /// Starts the next member or item on its own line; `index` counts them from 0.
    void next(int index);
    void close(char bracket, int count);

    QByteArray m_out;
    int m_depth = 0;
};

template <class T> void JsonWriter::write(const T &value)
{
    using namespace NS_service;
    if constexpr (IsOptional<T>::value) {
        if (value) {
            write(*value);
        } else {
            m_out += "null";
        }
    } else if constexpr (Record<T>) {
        if constexpr (requires { T::isDataSet; }) {
            // Its one member is the whole content; a wrapping object would only add a misleading name.
            T::visit(value, [this](const char *, const auto &content) { write(content); });
        } else {
            open('{');
            int count = 0;
            T::visit(value, [&]<class Field>(const char *name, const Field &field) {
                if constexpr (IsOptional<Field>::value) {
                    if (!field) {
                        return;
                    }
                }
                next(count++);
                m_out += '"';
                m_out += name;
                m_out += "\": ";
                write(field);
            });
            close('}', count);
        }
    } else if constexpr (IsList<T>::value) {
        open('[');
        int count = 0;
        for (const auto &item : value) {
            next(count++);
            write(item);
        }
        close(']', count);
    } else {
        writeScalar(value);
    }
}

} // namespace NS_tools
