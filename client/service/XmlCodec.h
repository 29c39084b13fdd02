#pragma once

// Writing and reading service values as XML elements (pugixml). Every value kind has one writer and one
// reader; records go through their visit function, so an element list is never written twice.

#include "ServiceErrors.h"
#include "ServiceTypes.h"

#include <pugixml.hpp>

#include <cstring>
#include <string_view>

namespace NS_service::xml {

/// The name of an element without its namespace prefix.
inline std::string_view localName(const pugi::xml_node &node)
{
    const char *name = node.name();
    const char *colon = std::strchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

/// xsi:nil="true" (or "1") on an element.
bool isNil(const pugi::xml_node &element);

/// The next sibling that is an element.
inline pugi::xml_node nextElement(pugi::xml_node node)
{
    node = node.next_sibling();
    while (node && node.type() != pugi::node_element) {
        node = node.next_sibling();
    }
    return node;
}

inline pugi::xml_node firstElement(const pugi::xml_node &parent)
{
    pugi::xml_node node = parent.first_child();
    while (node && node.type() != pugi::node_element) {
        node = node.next_sibling();
    }
    return node;
}

/// The first child element with the given local name.
pugi::xml_node childByLocalName(const pugi::xml_node &parent, std::string_view name);

// ---- writing -------------------------------------------------------------------------------------------------

void writeText(pugi::xml_node element, const QString &value);
void writeText(pugi::xml_node element, qint32 value);
void writeText(pugi::xml_node element, quint32 value);
void writeText(pugi::xml_node element, bool value);
void writeText(pugi::xml_node element, const TXSDecimal &value);
void writeText(pugi::xml_node element, const TXSDateTime &value);
void writeText(pugi::xml_node element, const QByteArray &value);
/// Appends the fragment's nodes to the element; throws ServiceFault if the fragment is not XML.
void writeFragment(pugi::xml_node element, const XmlFragment &value);

/// Writes the content of `element` for a value: text, a record's elements, or a list's items.
template <class T> void writeContent(pugi::xml_node element, const T &value);

/// Appends `<name>value</name>` to parent; an absent optional writes nothing.
template <class T> void writeElement(pugi::xml_node parent, const char *name, const T &value)
{
    if constexpr (IsOptional<T>::value) {
        if (value) {
            writeElement(parent, name, *value);
        }
    } else {
        writeContent(parent.append_child(name), value);
    }
}

struct RecordWriter
{
    pugi::xml_node element;
    template <class T> void operator()(const char *name, const T &value)
    {
        if constexpr (std::is_same_v<T, std::optional<XmlFragment>>) {
            // A data set's content stands directly in the record's element.
            if (value) {
                writeFragment(element, *value);
            }
        } else {
            writeElement(element, name, value);
        }
    }
};

template <class T> void writeContent(pugi::xml_node element, const T &value)
{
    if constexpr (Record<T>) {
        T::visit(value, RecordWriter{element});
    } else if constexpr (IsList<T>::value) {
        const char *item = listItemName<T>();
        for (const auto &entry : value) {
            writeContent(element.append_child(item), entry);
        }
    } else {
        writeText(element, value);
    }
}

// ---- reading -------------------------------------------------------------------------------------------------

/// What a reader needs besides the element: the bytes the document was parsed from, so that data-set
/// fragments can be kept verbatim.
struct Source
{
    std::string_view buffer;
};

void readText(const pugi::xml_node &element, QString &value);
void readText(const pugi::xml_node &element, qint32 &value);
void readText(const pugi::xml_node &element, quint32 &value);
void readText(const pugi::xml_node &element, bool &value);
void readText(const pugi::xml_node &element, TXSDecimal &value);
void readText(const pugi::xml_node &element, TXSDateTime &value);
void readText(const pugi::xml_node &element, QByteArray &value);
/// The element's content exactly as it stands in the source.
XmlFragment readFragment(const pugi::xml_node &element, const Source &source);

/// Reads the content of an element into a value of the matching kind.
template <class T> void readContent(const pugi::xml_node &element, T &value, const Source &source);

/// Reads a record's elements. Elements are expected in wire order and found in one pass; an element
/// out of order is still found by a search, and unknown elements are skipped.
struct RecordReader
{
    pugi::xml_node element;
    pugi::xml_node cursor;
    const Source &source;

    pugi::xml_node find(const char *name)
    {
        // Answers come in wire order and mostly unprefixed: one strcmp finds the element.
        if (cursor && (std::strcmp(cursor.name(), name) == 0 || localName(cursor) == name)) {
            pugi::xml_node found = cursor;
            cursor = nextElement(cursor);
            return found;
        }
        pugi::xml_node found = childByLocalName(element, name);
        if (found) {
            cursor = nextElement(found);
        }
        return found;
    }

    template <class T> void operator()(const char *name, T &value)
    {
        if constexpr (std::is_same_v<T, std::optional<XmlFragment>>) {
            value = readFragment(element, source);
        } else {
            const pugi::xml_node child = find(name);
            if (!child || isNil(child)) {
                return; // absent: the zero value, or not specified
            }
            if constexpr (IsOptional<T>::value) {
                readContent(child, value.emplace(), source);
            } else {
                readContent(child, value, source);
            }
        }
    }
};

template <class T> void readContent(const pugi::xml_node &element, T &value, const Source &source)
{
    if constexpr (Record<T>) {
        T::visit(value, RecordReader{element, firstElement(element), source});
    } else if constexpr (IsList<T>::value) {
        const std::string_view item = listItemName<T>();
        qsizetype count = 0;
        for (pugi::xml_node child = firstElement(element); child; child = nextElement(child)) {
            ++count;
        }
        value.reserve(value.size() + count);
        for (pugi::xml_node child = firstElement(element); child; child = nextElement(child)) {
            if (localName(child) == item) {
                readContent(child, value.emplace_back(), source);
            }
        }
    } else {
        readText(element, value);
    }
}

} // namespace NS_service::xml
