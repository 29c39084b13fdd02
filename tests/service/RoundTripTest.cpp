// Every record, every request and every answer of the operation table goes through the writer and comes
// back from the reader unchanged.
#include "SoapEnvelope.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cstring>
#include <set>

using namespace NS_service;
using namespace Qt::StringLiterals;

namespace {

// Builds a value of each type with Filler through filled<T>, writes it with soap::writeRequest or
// soap::writeResponse, reads it back and compares it to the original. Records and Filler share a
// visitor protocol: a record's static visit calls the filler once per field with the field's name
// and a reference. The fill overloads are chosen by field type and recurse into records, lists and
// optionals. One seed counter runs through a whole filled value, so sibling fields of the same
// type still differ.
const QString ns = u"http://brightfen.com/webservice/"_s;

/// Gives every element a distinctive value (text with markup characters, line ends and Chinese, negative numbers,
/// lists of two), so that a dropped, swapped or mangled element shows.
struct Filler
{
    // Starts at 1 and grows by one for each scalar filled, so the first string field ends in 1,
    // the next in 2, and so on.
    int seed = 1;

    void fill(const char *name, QString &value)
    {
        value = QString::fromLatin1(name) + u"<值&\"'>\r\n\t"_s + QString::number(seed++);
    }
    void fill(const char *, qint32 &value) { value = -1000 - seed++; }
    void fill(const char *, quint32 &value) { value = 4000000000u + quint32(seed++); }
    void fill(const char *, bool &value) { value = true; }
    void fill(const char *, TXSDecimal &value) { value = TXSDecimal(QString::number(seed++) + u".250"_s); }
    void fill(const char *, TXSDateTime &value)
    {
        // The seconds are 10 plus the seed modulo 40, so they stay within 10..49; seed 1 gives 11,
        // and seed 45 gives 15.
        value = TXSDateTime(u"2012-03-05T10:15:%1+08:00"_s.arg(10 + seed++ % 40));
    }
    void fill(const char *, QByteArray &value)
    {
        value = QByteArray("\x00\xff\x10 bytes", 9) + QByteArray::number(seed++);
    }
    void fill(const char *, XmlFragment &value)
    {
        value.xml =
            u"<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" id=\"NewDataSet\"/><data xmlns=\"\"><row>值%1</row></data>"_s
                .arg(seed++);
    }
    // A nested record is filled field by field through its own visit, with the same seed running
    // on.
    template <Record T> void fill(const char *, T &value) { T::visit(value, *this); }
    template <class T>
    requires IsList<T>::value void fill(const char *name, T &value)
    {
        // Two items per list, so both the order of the items and each item's own fields show.
        value.resize(2);
        for (auto &item : value) {
            fill(name, item);
        }
    }
    // An optional is always engaged with a filled value, so every optional element is written and
    // must come back present.
    template <class T> void fill(const char *name, std::optional<T> &value) { fill(name, value.emplace()); }

    template <class T> void operator()(const char *name, T &value) { fill(name, value); }
};

template <class T> T filled()
{
    T value{};
    Filler filler;
    // Requests carry operationName and are visited field by field like records; any other result
    // type, such as a number or a string, is a single value filled under the name "result".
    if constexpr (Record<T> || requires { T::operationName; }) {
        T::visit(value, filler);
    } else {
        filler.fill("result", value);
    }
    return value;
}

} // namespace

TEST(RoundTrip, HeaderRecord)
{
    const MyHeader header = filled<MyHeader>();
    soap::Envelope envelope;
    soap::parseEnvelope(soap::writeRequest(Op::HelloWorld{}, header, ns), envelope);
    EXPECT_EQ(soap::readHeader(envelope), header);
}

TEST(RoundTrip, EveryRequestAndAnswerOfTheTable)
{
    std::set<QString> recordsSeen;
    int operations = 0;
    Op::forEachOperation([&]<class Request>() {
        ++operations;
        SCOPED_TRACE(Request::operationName);

        const Request request = filled<Request>();
        soap::Envelope envelope;
        soap::parseEnvelope(soap::writeRequest(request, MyHeader{}, ns), envelope);
        ASSERT_EQ(xml::localName(envelope.payload), Request::operationName);
        EXPECT_TRUE(soap::readRequest<Request>(envelope.payload, envelope.source()) == request);

        using Result = typename Request::Result;
        if constexpr (!std::is_void_v<Result>) {
            // For a record result the answer type holds an optional, so the filled record is
            // wrapped; other results are filled directly.
            const ResultType<Result> result = [] {
                if constexpr (Record<Result>) {
                    return std::optional<Result>(filled<Result>());
                } else {
                    return filled<Result>();
                }
            }();
            if constexpr (Record<Result>) {
                recordsSeen.insert(QString::fromLatin1(Result::typeName));
            }
            EXPECT_EQ(soap::readResponse<Request>(soap::writeResponse<Request>(&result, ns)), result);
        } else {
            // A void operation has no result to compare: writing with nullptr and reading back
            // must only not throw.
            soap::readResponse<Request>(soap::writeResponse<Request>(nullptr, ns));
        }
    });
    // The table holds exactly 100 operations, and at least 20 different record types appear among
    // their results.
    EXPECT_EQ(operations, 100);
    EXPECT_GE(recordsSeen.size(), 20u);
}

TEST(RoundTrip, UnspecifiedElementsStayUnspecified)
{
    // An empty record writes only its value elements and reads back with nothing specified.
    using Holdings = Op::ChiGu_getChiGuInfoLst_forYingKui;
    const ArrayOfChiGu_forYingKuiInfo list{ChiGu_forYingKuiInfo{}};
    const std::string answer = soap::writeResponse<Holdings>(&list, ns);
    EXPECT_EQ(answer.find("sellInfo"), std::string::npos);
    EXPECT_EQ(answer.find("loginName"), std::string::npos);
    EXPECT_NE(answer.find("<num_left>0</num_left>"), std::string::npos);
    EXPECT_NE(answer.find("<zhiyingJG>0</zhiyingJG>"), std::string::npos);
    const auto back = soap::readResponse<Holdings>(answer);
    ASSERT_EQ(back.size(), 1);
    EXPECT_FALSE(back[0].sellInfo.has_value());
    EXPECT_FALSE(back[0].loginName.has_value());
}

TEST(RoundTrip, DataSetWithACharacterReferenceToASurrogateSettlesAfterOneWrite)
{
    // Such a reference names no character; once written it reads as U+FFFD, and from then on stays the same.
    using Log = Op::JiaoYiLiuShui_query_DataSet;
    const ResultType<Log::Result> first =
        Log::Result{XmlFragment{u"<row a=\"x&#xD800;\"><label>;&#55555;</label></row>"_s}};
    const std::string written = soap::writeResponse<Log>(&first, ns);
    const auto second = soap::readResponse<Log>(written);
    ASSERT_TRUE(second && second->schema);
    // Each reference may become one or more U+FFFD, so the pattern allows a run of them.
    const QRegularExpression replaced(uR"(^<row a="x\x{FFFD}+"><label>;\x{FFFD}+</label></row>$)"_s);
    EXPECT_TRUE(replaced.match(second->schema->xml).hasMatch()) << second->schema->xml.toStdString();
    // Writing the read-back value gives the same text as the first write, so the replacement stays
    // stable from then on.
    EXPECT_EQ(soap::writeResponse<Log>(&second, ns), written);
}
