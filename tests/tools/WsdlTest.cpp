// The generated WSDL: every operation bound with its action, records as the visit functions list them, and
// no type referred to without being defined.
#include "ServiceOperations.h"
#include "ServiceSettings.h"
#include "ServiceWsdl.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <set>
#include <string>
#include <vector>

using namespace NS_service;
using namespace Qt::StringLiterals;

namespace {

// One schema element reduced to its name, type and minOccurs strings; a missing attribute reads as
// an empty string, and the defaulted == compares all three, so a vector comparison fails on the
// first differing field.
struct Field
{
    std::string name;
    std::string type;
    std::string minOccurs;
    bool operator==(const Field &) const = default;
};

// Google Test finds this overload by argument-dependent lookup and uses it to print Field values
// in failure messages as name:type:minOccurs instead of raw bytes.
void PrintTo(const Field &field, std::ostream *os)
{
    *os << field.name << ':' << field.type << ':' << field.minOccurs;
}

// The WSDL is generated and parsed once for the whole suite; every test only reads the shared
// static document and never changes it.
class WsdlTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The location passed here is expected back verbatim as the soap12:address of the service
        // port in the first test.
        s_text = serviceWsdl(u"http://127.0.0.1:9/webservice/service.asmx"_s).toStdString();
        s_document = new pugi::xml_document;
        // If parsing fails the document stays empty, so later lookups yield null nodes with empty
        // attribute values and the tests fail on their comparisons rather than crash.
        ASSERT_TRUE(s_document->load_string(s_text.c_str()));
    }
    // Pairs with the new in SetUpTestSuite; the raw pointer is owned by the fixture for the
    // suite's lifetime.
    static void TearDownTestSuite() { delete s_document; }

    static pugi::xml_node definitions() { return s_document->child("wsdl:definitions"); }
    // The lookups match prefixed names literally, so these tests depend on the generator writing
    // the wsdl:, s:, tns: and soap12: prefixes.
    static pugi::xml_node schema() { return definitions().child("wsdl:types").child("s:schema"); }

    static pugi::xml_node complexType(const char *name)
    {
        // Searches only direct children of the schema, so nested anonymous types are not found; an
        // unknown name gives a null node, which the last test relies on.
        return schema().find_child_by_attribute("s:complexType", "name", name);
    }
    static pugi::xml_node topElement(const std::string &name)
    {
        // Finds the top-level request, response or header element by name; a null node here makes
        // fields() return an empty vector.
        return schema().find_child_by_attribute("s:element", "name", name.c_str());
    }

    /// The elements of a sequence as name:type:minOccurs.
    static std::vector<Field> fields(pugi::xml_node type)
    {
        // Only the first s:sequence child is read, in document order; a type without a sequence
        // gives an empty result, which is how an operation without parameters shows up.
        std::vector<Field> result;
        for (pugi::xml_node element : type.child("s:sequence").children("s:element")) {
            result.push_back({element.attribute("name").value(), element.attribute("type").value(),
                              element.attribute("minOccurs").value()});
        }
        return result;
    }

    template <class T> static std::vector<std::string> visitNames()
    {
        std::vector<std::string> names;
        // T must be default-constructible; the values passed to the callback are ignored, so only
        // the names and their visit order are recorded.
        const T value{};
        T::visit(value, [&](const char *name, const auto &) { names.emplace_back(name); });
        return names;
    }

    // Drops types and minOccurs so a schema sequence can be compared with visitNames, which knows
    // only names.
    static std::vector<std::string> names(const std::vector<Field> &list)
    {
        std::vector<std::string> result;
        for (const Field &field : list) {
            result.push_back(field.name);
        }
        return result;
    }

    static inline std::string s_text;
    static inline pugi::xml_document *s_document = nullptr;
};

TEST_F(WsdlTest, BindsEveryOperationInInterfaceOrderWithItsAction)
{
    // The settings' namespace URI is both the targetNamespace and the prefix of every soapAction
    // checked below.
    const std::string ns = ServiceSettings::values().namespaceUri.toStdString();
    EXPECT_STREQ(definitions().attribute("targetNamespace").value(), ns.c_str());

    const pugi::xml_node portType = definitions().find_child_by_attribute("wsdl:portType", "name", "ServiceSoap");
    const pugi::xml_node binding = definitions().find_child_by_attribute("wsdl:binding", "name", "ServiceSoap12");
    EXPECT_STREQ(binding.attribute("type").value(), "tns:ServiceSoap");
    EXPECT_STREQ(binding.child("soap12:binding").attribute("transport").value(),
                 "http://schemas.xmlsoap.org/soap/http");

    // Each abstract operation must name its messages by the convention name + "SoapIn" and name +
    // "SoapOut".
    std::vector<std::string> abstract;
    for (pugi::xml_node operation : portType.children("wsdl:operation")) {
        const std::string name = operation.attribute("name").value();
        abstract.push_back(name);
        EXPECT_EQ(operation.child("wsdl:input").attribute("message").value(), "tns:" + name + "SoapIn");
        EXPECT_EQ(operation.child("wsdl:output").attribute("message").value(), "tns:" + name + "SoapOut");
    }
    std::vector<std::string> bound;
    for (pugi::xml_node operation : binding.children("wsdl:operation")) {
        const std::string name = operation.attribute("name").value();
        bound.push_back(name);
        // The action is the namespace and the operation name joined with no separator added, so
        // any separator must already be part of the namespace string.
        EXPECT_EQ(operation.child("soap12:operation").attribute("soapAction").value(), ns + name);
        const pugi::xml_node header = operation.child("wsdl:input").child("soap12:header");
        const pugi::xml_node message = definitions().find_child_by_attribute(
            "wsdl:message", "name", std::string(header.attribute("message").value()).substr(4).c_str());
        EXPECT_STREQ(message.child("wsdl:part").attribute("element").value(), "tns:MyHeader") << name;
        EXPECT_STREQ(header.attribute("part").value(), "MyHeader");
    }
    // Comparing whole vectors checks the count, the interface order and the absence of duplicates
    // or extra operations in both the port type and the binding at once.
    const std::vector<std::string> expected(Op::operationNames.begin(), Op::operationNames.end());
    EXPECT_EQ(expected.size(), 100u);
    EXPECT_EQ(abstract, expected);
    EXPECT_EQ(bound, expected);

    const pugi::xml_node port = definitions().child("wsdl:service").child("wsdl:port");
    EXPECT_STREQ(port.attribute("binding").value(), "tns:ServiceSoap12");
    EXPECT_STREQ(port.child("soap12:address").attribute("location").value(),
                 "http://127.0.0.1:9/webservice/service.asmx");
}

TEST_F(WsdlTest, RequestAndResponseElements)
{
    // Strings, arrays and records may be omitted, value types may not; a None result has no child.
    EXPECT_EQ(fields(topElement("Group_PiZhunList").child("s:complexType")),
              (std::vector<Field>{{"groupID", "s:string", "0"},
                                  {"accountID", "tns:ArrayOfString", "0"},
                                  {"groupName", "s:string", "0"}}));
    // Decimal and int parameters are value types and must be present, so minOccurs is "1" for each
    // of them.
    EXPECT_EQ(fields(topElement("ChiGu_setYingKuiJG").child("s:complexType")),
              (std::vector<Field>{
                  {"zhiYingJG", "s:decimal", "1"}, {"zhiSunJG", "s:decimal", "1"}, {"SourceID", "s:int", "1"}}));
    EXPECT_EQ(fields(topElement("Group_modifyGroup").child("s:complexType")),
              (std::vector<Field>{{"info", "tns:GroupInfo", "0"}}));
    // An operation without parameters still has a request element whose complex type holds no
    // fields.
    EXPECT_TRUE(fields(topElement("HelloWorld").child("s:complexType")).empty());
    EXPECT_EQ(fields(topElement("getServerListResponse").child("s:complexType")),
              (std::vector<Field>{{"getServerListResult", "tns:ArrayOfServerInfo", "0"}}));
    EXPECT_EQ(fields(topElement("GetFileDataResponse").child("s:complexType")),
              (std::vector<Field>{{"GetFileDataResult", "s:base64Binary", "0"}}));
    const pugi::xml_node clearHeart = topElement("ClearHeart200907Response");
    // Asserting the element first matters: a missing element would also have no child and would
    // make the next check pass.
    ASSERT_TRUE(clearHeart);
    EXPECT_FALSE(clearHeart.child("s:complexType").first_child());
    EXPECT_STREQ(topElement("MyHeader").attribute("type").value(), "tns:MyHeader");
}

TEST_F(WsdlTest, RecordTypesFollowTheVisitOrder)
{
    EXPECT_EQ(fields(complexType("AccountInfo")), (std::vector<Field>{{"accountID", "s:unsignedInt", "1"},
                                                                      {"accountName", "s:string", "0"},
                                                                      {"accountType", "s:string", "0"},
                                                                      {"accountGroup", "s:string", "0"},
                                                                      {"canJiaoYi_for_Group", "s:boolean", "1"}}));
    EXPECT_EQ(fields(complexType("ChiGu_forYingKuiInfo")),
              (std::vector<Field>{{"userID", "s:int", "1"},
                                  {"isvipcount", "s:int", "1"},
                                  {"loginName", "s:string", "0"},
                                  {"num_left", "s:int", "1"},
                                  {"zhiyingJG", "s:decimal", "1"},
                                  {"zhisunJG", "s:decimal", "1"},
                                  {"sellInfo", "tns:ChiGu_forSellInfo", "0"}}));
    // STRUCTExV3 is too long to list here; its size and both ends are pinned, and the full order
    // comes from its visit function.
    const std::vector<Field> v3 = fields(complexType("STRUCTExV3"));
    ASSERT_EQ(v3.size(), 15u);
    EXPECT_EQ(v3.front(), (Field{"m_time", "s:dateTime", "1"}));
    EXPECT_EQ(v3.back(), (Field{"m_fSellVolume", "tns:ArrayOfDecimal", "0"}));
    EXPECT_EQ(names(v3), visitNames<STRUCTExV3>());
    EXPECT_EQ(names(fields(complexType("ChiGu_forSellInfo"))), visitNames<ChiGu_forSellInfo>());
    EXPECT_EQ(names(fields(complexType("GroupInfo"))), visitNames<GroupInfo>());
    EXPECT_EQ(names(fields(complexType("MyHeader"))), visitNames<MyHeader>());

    // Every record an operation answers with, as an array item or directly.
    Op::forEachOperation([&]<class Request>() {
        using Result = typename Request::Result;
        // DataSet results are described by the schema-plus-any pattern checked in
        // ArraysAndDataSets rather than by visit, so they are excluded; the requires clause is
        // decided at compile time for each operation.
        if constexpr (Record<Result> && !requires { Result::isDataSet; }) {
            EXPECT_EQ(names(fields(complexType(Result::typeName))), visitNames<Result>()) << Result::typeName;
        } else if constexpr (IsList<Result>::value) {
            using Item = typename IsList<Result>::Item;
            // Lists of plain items such as strings or ints have no record type of their own to
            // compare.
            if constexpr (Record<Item>) {
                EXPECT_EQ(names(fields(complexType(Item::typeName))), visitNames<Item>()) << Item::typeName;
            }
        }
    });
}

TEST_F(WsdlTest, ArraysAndDataSets)
{
    // The single item element of an array type: the first s:element of its sequence.
    const auto item = [](const char *array) { return complexType(array).child("s:sequence").child("s:element"); };
    // Each tuple holds the array type, its item name, its item type and the nillable text; an
    // empty string means the attribute is absent, as for the value-type arrays of int and decimal.
    const std::vector<std::tuple<const char *, const char *, const char *, const char *>> arrays = {
        {"ArrayOfString", "string", "s:string", "true"},
        {"ArrayOfInt", "int", "s:int", ""},
        {"ArrayOfDecimal", "decimal", "s:decimal", ""},
        {"ArrayOfAccountInfo", "AccountInfo", "tns:AccountInfo", "true"},
    };
    for (const auto &[array, name, type, nillable] : arrays) {
        const pugi::xml_node element = item(array);
        ASSERT_TRUE(element) << array;
        EXPECT_STREQ(element.attribute("minOccurs").value(), "0") << array;
        EXPECT_STREQ(element.attribute("maxOccurs").value(), "unbounded") << array;
        EXPECT_STREQ(element.attribute("name").value(), name) << array;
        EXPECT_STREQ(element.attribute("type").value(), type) << array;
        EXPECT_STREQ(element.attribute("nillable").value(), nillable) << array;
    }

    const pugi::xml_node dataSet = complexType("JiaoYiLiuShui_query_DataSetResult").child("s:sequence");
    // A DataSet is a reference to s:schema followed by s:any, and the ref only resolves because
    // the schema imports the XML Schema namespace, checked at the end.
    EXPECT_STREQ(dataSet.child("s:element").attribute("ref").value(), "s:schema");
    EXPECT_TRUE(dataSet.child("s:any"));
    EXPECT_STREQ(schema().child("s:import").attribute("namespace").value(), "http://www.w3.org/2001/XMLSchema");
}

TEST_F(WsdlTest, EveryReferencedTypeIsDefinedOnce)
{
    std::set<std::string> defined;
    for (pugi::xml_node type : schema().children("s:complexType")) {
        // insert().second is false for a name already seen, so a type defined twice fails and is
        // reported by name.
        EXPECT_TRUE(defined.insert(type.attribute("name").value()).second) << type.attribute("name").value();
    }
    // Selects every element with a type attribute anywhere in the document, request and response
    // wrappers included.
    const pugi::xpath_node_set typed = s_document->select_nodes("//s:element[@type]");
    // The lower bound keeps an empty selection from letting the loop below pass with nothing
    // checked.
    EXPECT_GT(typed.size(), 500u);
    for (pugi::xpath_node found : typed) {
        const std::string type = found.node().attribute("type").value();
        // A tns: type must be one of the complex types collected above; anything else must be a
        // built-in s: type.
        if (type.starts_with("tns:")) {
            EXPECT_TRUE(defined.contains(type.substr(4))) << type;
        } else {
            EXPECT_TRUE(type.starts_with("s:")) << type;
        }
    }
    // Records nobody uses are not described: the array type of JiaoYiShiJianInfo is never needed.
    EXPECT_FALSE(complexType("ArrayOfJiaoYiShiJianInfo"));
}

} // namespace
