/*
 * Generates the WSDL 1.1 description with a SOAP 1.2 binding from the compile-time operation
 * table. serviceWsdl first walks every operation through SchemaWriter to build the types section.
 * It then adds an input/output message pair per operation name, the header message, a port type, a
 * binding and the service port at the given address. SchemaWriter defines record and array
 * complexTypes on first use and remembers their names, so each is written once even when several
 * operations or other types reach it. The namespace is read from ServiceSettings at call time, so
 * the description matches the SOAP actions the proxies send.
 */
#include "ServiceWsdl.h"

#include "ServiceOperations.h"
#include "ServiceSettings.h"

#include <pugixml.hpp>

#include <set>
#include <string>

namespace NS_service {

namespace {

constexpr const char *xsdNamespace = "http://www.w3.org/2001/XMLSchema";
constexpr const char *wsdlNamespace = "http://schemas.xmlsoap.org/wsdl/";
constexpr const char *soap12Namespace = "http://schemas.xmlsoap.org/wsdl/soap12/";
constexpr const char *httpTransport = "http://schemas.xmlsoap.org/soap/http";
constexpr const char *headerMessage = "MyHeader";

// True only when T declares a static isDataSet that is true; every other record has its fields
// listed.
template <class T> constexpr bool isDataSet()
{
    if constexpr (requires { T::isDataSet; }) {
        return T::isDataSet;
    } else {
        return false;
    }
}

/// Strings, binaries, arrays and records may be left out of a request (they are references on the service's
/// side); numbers, booleans, decimals and dates always stand in it.
template <class T> constexpr bool mayBeOmitted()
{
    // Decides minOccurs of request parameters and nillable of array items: an Int parameter gets
    // minOccurs="1", a String parameter minOccurs="0".
    return IsOptional<T>::value || IsList<T>::value || Record<T> || std::is_same_v<T, QString> ||
           std::is_same_v<T, QByteArray>;
}

// Every element written here occurs at most once; optional only chooses between minOccurs 0 and 1.
pugi::xml_node appendElement(pugi::xml_node sequence, const char *name, const std::string &type, bool optional)
{
    pugi::xml_node element = sequence.append_child("s:element");
    element.append_attribute("minOccurs").set_value(optional ? "0" : "1");
    element.append_attribute("maxOccurs").set_value("1");
    element.append_attribute("name").set_value(name);
    element.append_attribute("type").set_value(type.c_str());
    return element;
}

/// The types section. A record's or an array's complexType is written the first time something uses it,
/// so the schema holds exactly the types the operations reach.
class SchemaWriter
{
public:
    explicit SchemaWriter(pugi::xml_node schema) : m_schema(schema) {}

    pugi::xml_node schema() const { return m_schema; }

    /// The QName of a type, defining its complexType first when it is a record or an array.
    template <class T> std::string typeRef()
    {
        // std::optional<T> maps to T's own name; the optionality shows in minOccurs, not in the
        // type.
        if constexpr (IsOptional<T>::value) {
            return typeRef<typename IsOptional<T>::Value>();
        } else if constexpr (IsList<T>::value) {
            // For example QList of a record named AccountInfo gives "ArrayOfAccountInfo", and
            // QStringList gives "ArrayOfString".
            const std::string name = xsdTypeName<T>().toStdString();
            // The name is recorded before its complexType is written, so a type that reaches
            // itself again through its items or fields gets a reference instead of endless
            // recursion.
            if (m_defined.insert(name).second) {
                writeArray<T>(name);
            }
            return "tns:" + name;
        } else if constexpr (Record<T>) {
            const std::string name = T::typeName;
            if (m_defined.insert(name).second) {
                writeRecord<T>(name);
            }
            return "tns:" + name;
        } else {
            // Simple types take the s: prefix, e.g. qint32 becomes "s:int".
            return std::string("s:") + xsdTypeName<T>().toStdString();
        }
    }

    /// A data set refers to s:schema, a component of another namespace: XML Schema wants that namespace imported.
    void finish()
    {
        // Must run after the last typeRef call, because only then is the flag final; the import is
        // prepended because XML Schema requires imports to come before the other children of the
        // schema.
        if (m_usesXsdSchema) {
            m_schema.prepend_child("s:import").append_attribute("namespace").set_value(xsdNamespace);
        }
    }

private:
    template <class List> void writeArray(const std::string &name)
    {
        using Item = typename IsList<List>::Item;
        // The array's complexType is appended before its item type is resolved, so it precedes the
        // item's record in document order.
        pugi::xml_node type = m_schema.append_child("s:complexType");
        type.append_attribute("name").set_value(name.c_str());
        pugi::xml_node item = type.append_child("s:sequence").append_child("s:element");
        item.append_attribute("minOccurs").set_value("0");
        item.append_attribute("maxOccurs").set_value("unbounded");
        item.append_attribute("name").set_value(listItemName<List>());
        if constexpr (mayBeOmitted<Item>()) {
            item.append_attribute("nillable").set_value("true");
        }
        item.append_attribute("type").set_value(typeRef<Item>().c_str());
    }

    template <class T> void writeRecord(const std::string &name)
    {
        pugi::xml_node type = m_schema.append_child("s:complexType");
        type.append_attribute("name").set_value(name.c_str());
        pugi::xml_node sequence = type.append_child("s:sequence");
        if constexpr (isDataSet<T>()) {
            // The schema of the data set followed by its data, both free-form.
            sequence.append_child("s:element").append_attribute("ref").set_value("s:schema");
            sequence.append_child("s:any");
            m_usesXsdSchema = true;
        } else {
            // The default-constructed sample only drives visit; field names and types are used,
            // values never are, so every record must be default-constructible.
            const T sample{};
            T::visit(sample, [&]<class Field>(const char *field, const Field &) {
                // Record fields are required unless they are std::optional, unlike request
                // parameters, which follow mayBeOmitted.
                appendElement(sequence, field, typeRef<Field>(), IsOptional<Field>::value);
            });
        }
    }

    pugi::xml_node m_schema;
    std::set<std::string> m_defined;
    bool m_usesXsdSchema = false;
};

pugi::xml_node appendNamed(pugi::xml_node parent, const char *tag, const std::string &name)
{
    pugi::xml_node node = parent.append_child(tag);
    node.append_attribute("name").set_value(name.c_str());
    return node;
}

// Writes the document-literal wrapper elements: one named after the operation for the request, and
// operation+"Response" holding operation+"Result" for the answer.
template <class Request> void writeOperationElements(SchemaWriter &types)
{
    const std::string name = Request::operationName;
    pugi::xml_node request = appendNamed(types.schema(), "s:element", name).append_child("s:complexType");
    pugi::xml_node parameters;
    const Request sample{};
    Request::visit(sample, [&]<class Parameter>(const char *wire, const Parameter &) {
        // The sequence is created on the first parameter, so an operation without parameters gets
        // an empty complexType.
        if (!parameters) {
            parameters = request.append_child("s:sequence");
        }
        appendElement(parameters, wire, types.typeRef<Parameter>(), mayBeOmitted<Parameter>());
    });

    pugi::xml_node response = appendNamed(types.schema(), "s:element", name + "Response").append_child("s:complexType");
    using Result = typename Request::Result;
    // An operation with no result gets an empty response complexType; any other result element is
    // written with minOccurs 0.
    if constexpr (!std::is_void_v<Result>) {
        appendElement(response.append_child("s:sequence"), (name + "Result").c_str(), types.typeRef<Result>(), true);
    }
}

void writeMessages(pugi::xml_node definitions, const std::string &operation)
{
    // The names operation+"SoapIn" and operation+"SoapOut" must match the ones the port type
    // refers to further down.
    pugi::xml_node in = appendNamed(definitions, "wsdl:message", operation + "SoapIn");
    pugi::xml_node inPart = in.append_child("wsdl:part");
    inPart.append_attribute("name").set_value("parameters");
    inPart.append_attribute("element").set_value(("tns:" + operation).c_str());
    pugi::xml_node out = appendNamed(definitions, "wsdl:message", operation + "SoapOut");
    pugi::xml_node outPart = out.append_child("wsdl:part");
    outPart.append_attribute("name").set_value("parameters");
    outPart.append_attribute("element").set_value(("tns:" + operation + "Response").c_str());
}

void appendLiteralBody(pugi::xml_node parent)
{
    parent.append_child("soap12:body").append_attribute("use").set_value("literal");
}

} // namespace

QByteArray serviceWsdl(const QString &address)
{
    // Read once and used for the tns prefix, both targetNamespace attributes and every soapAction.
    const std::string ns = ServiceSettings::values().namespaceUri.toStdString();

    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version").set_value("1.0");
    declaration.append_attribute("encoding").set_value("utf-8");
    pugi::xml_node definitions = document.append_child("wsdl:definitions");
    definitions.append_attribute("xmlns:tns").set_value(ns.c_str());
    definitions.append_attribute("xmlns:s").set_value(xsdNamespace);
    definitions.append_attribute("xmlns:soap12").set_value(soap12Namespace);
    definitions.append_attribute("xmlns:wsdl").set_value(wsdlNamespace);
    definitions.append_attribute("targetNamespace").set_value(ns.c_str());

    pugi::xml_node schema = definitions.append_child("wsdl:types").append_child("s:schema");
    schema.append_attribute("elementFormDefault").set_value("qualified");
    schema.append_attribute("targetNamespace").set_value(ns.c_str());
    SchemaWriter types(schema);
    // One request and one response element per request type, defining the complexTypes they reach
    // along the way.
    Op::forEachOperation([&]<class Request>() { writeOperationElements<Request>(types); });
    // typeRef defines the header record here if no operation has reached it yet.
    appendNamed(schema, "s:element", MyHeader::typeName)
        .append_attribute("type")
        .set_value(types.typeRef<MyHeader>().c_str());
    // Called after the header's typeRef, so a data set reached from any type still triggers the
    // import.
    types.finish();

    for (const std::string_view operation : Op::operationNames) {
        writeMessages(definitions, std::string(operation));
    }
    pugi::xml_node header = appendNamed(definitions, "wsdl:message", headerMessage).append_child("wsdl:part");
    header.append_attribute("name").set_value(MyHeader::typeName);
    header.append_attribute("element").set_value((std::string("tns:") + MyHeader::typeName).c_str());

    pugi::xml_node portType = appendNamed(definitions, "wsdl:portType", "ServiceSoap");
    pugi::xml_node binding = appendNamed(definitions, "wsdl:binding", "ServiceSoap12");
    binding.append_attribute("type").set_value("tns:ServiceSoap");
    binding.append_child("soap12:binding").append_attribute("transport").set_value(httpTransport);
    for (const std::string_view view : Op::operationNames) {
        const std::string operation(view);
        pugi::xml_node abstract = appendNamed(portType, "wsdl:operation", operation);
        abstract.append_child("wsdl:input")
            .append_attribute("message")
            .set_value(("tns:" + operation + "SoapIn").c_str());
        abstract.append_child("wsdl:output")
            .append_attribute("message")
            .set_value(("tns:" + operation + "SoapOut").c_str());

        pugi::xml_node concrete = appendNamed(binding, "wsdl:operation", operation);
        pugi::xml_node soapOperation = concrete.append_child("soap12:operation");
        // The same concatenation as ServiceSoapProxy::contentType, so the advertised action equals
        // the one the proxy sends.
        soapOperation.append_attribute("soapAction").set_value((ns + operation).c_str());
        soapOperation.append_attribute("style").set_value("document");
        pugi::xml_node input = concrete.append_child("wsdl:input");
        appendLiteralBody(input);
        // Each operation's input carries the header; the output binding has a body only.
        pugi::xml_node inputHeader = input.append_child("soap12:header");
        inputHeader.append_attribute("message").set_value((std::string("tns:") + headerMessage).c_str());
        inputHeader.append_attribute("part").set_value(MyHeader::typeName);
        inputHeader.append_attribute("use").set_value("literal");
        appendLiteralBody(concrete.append_child("wsdl:output"));
    }

    pugi::xml_node port =
        appendNamed(appendNamed(definitions, "wsdl:service", "Service"), "wsdl:port", "ServiceSoap12");
    port.append_attribute("binding").set_value("tns:ServiceSoap12");
    // The address is written exactly as passed; no default is substituted here.
    port.append_child("soap12:address").append_attribute("location").set_value(address.toUtf8().constData());

    // Collects pugixml's output chunks into one QByteArray in the order they are written.
    struct Writer : pugi::xml_writer
    {
        QByteArray out;
        void write(const void *data, size_t size) override
        {
            out.append(static_cast<const char *>(data), static_cast<qsizetype>(size));
        }
    } writer;
    // Indents with two spaces and encodes as UTF-8, matching the encoding named in the
    // declaration.
    document.save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
    return writer.out;
}

} // namespace NS_service
