// Command lines turned into requests: good values of every kind, and every kind of bad one refused as a
// usage error before anything is sent.
#include "ParameterParser.h"
#include "CallCommand.h"
#include "FakeSoapServer.h"
#include "ServiceOperations.h"

#include <gtest/gtest.h>

using namespace NS_service;
using namespace NS_tools;
using namespace Qt::StringLiterals;

namespace {

TEST(ParameterParserTest, ReadsEachKindOfValue)
{
    // Extremes and short forms are accepted: the 32-bit minimum, and a decimal with no digit
    // before the point, which keeps its text as given.
    const auto prices = ParameterParser::parse<Op::ChiGu_setYingKuiJG>(
        {u"SourceID=-2147483648"_s, u"zhiYingJG=12.50"_s, u"zhiSunJG=-.5"_s});
    EXPECT_EQ(prices.zhiYingJG.text(), u"12.50"_s);
    EXPECT_EQ(prices.zhiSunJG.text(), u"-.5"_s);
    EXPECT_EQ(prices.SourceID, -2147483647 - 1);

    // Booleans accept exactly true, 1, false and 0; the refusal table shows that other spellings,
    // even TRUE, fail. An empty value for a string parameter gives an empty string.
    for (const auto &[text, expected] : {std::pair{"true", true}, {"1", true}, {"false", false}, {"0", false}}) {
        const auto query = ParameterParser::parse<Op::JiaoYiLiuShui_query_DataSet>(
            {u"userID="_s, u"OnlyTOP30="_s + QLatin1String(text)});
        EXPECT_EQ(query.OnlyTOP30, expected) << text;
        EXPECT_TRUE(query.userID.isEmpty());
    }

    // A value keeps any '=' after the first.
    EXPECT_EQ(ParameterParser::parse<Op::hz_to_zm>({u"hz=a=b"_s}).hz, u"a=b"_s);

    // Lists split on every comma: an empty value gives an empty list, and two commas in a row give
    // an empty item between them.
    const auto lists = {std::pair{u""_s, QStringList{}},
                        {u"a"_s, QStringList{u"a"_s}},
                        {u"a,b"_s, QStringList{u"a"_s, u"b"_s}},
                        {u"明,,沼"_s, QStringList{u"明"_s, u""_s, u"沼"_s}}};
    for (const auto &[text, expected] : lists) {
        const auto approve =
            ParameterParser::parse<Op::Group_PiZhunList>({u"groupID=7"_s, u"accountID="_s + text, u"groupName=g"_s});
        EXPECT_EQ(approve.accountID, expected) << text.toStdString();
    }

    // A record parameter is written as JSON: null leaves an optional member absent, a member not
    // given stays empty, and a date keeps its text.
    const auto group = ParameterParser::parse<Op::Group_modifyGroup>(
        {uR"(info={"GroupName":"明沼","startTime":"2024-01-31T09:30:00+08:00","groupcount":3,"GroupID":null})"_s});
    EXPECT_FALSE(group.info.GroupID.has_value());
    EXPECT_EQ(group.info.GroupName, u"明沼"_s);
    EXPECT_EQ(group.info.startTime.text(), u"2024-01-31T09:30:00+08:00"_s);
    EXPECT_TRUE(group.info.endTime.isEmpty());
    EXPECT_EQ(group.info.groupcount, 3);
}

// One refused command line, plus a piece of the message it must print.
struct Refused
{
    QStringList arguments;
    const char *says; ///< part of the message
};

TEST(ParameterParserTest, RefusesBadCommandLinesWithUsageError)
{
    const QString setPrice = u"ChiGu_setYingKuiJG"_s;
    // Builds a ChiGu_setYingKuiJG command line with a valid zhiSunJG, so each row varies only
    // zhiYingJG or SourceID.
    const auto price = [&](const QString &zhiYing, const QString &source) {
        return QStringList{setPrice, u"zhiYingJG="_s + zhiYing, u"zhiSunJG=1"_s, u"SourceID="_s + source};
    };
    const auto group = [](const QString &json) { return QStringList{u"Group_modifyGroup"_s, u"info="_s + json}; };
    // Every row must exit with the usage code and name what is wrong. Integers take no spaces,
    // fractions or values past 32 bits (2147483648 is one past the maximum). Decimals take no
    // exponent, comma or bare point. Names are case-sensitive, and each parameter may appear only
    // once. JSON members are checked by type, with a dotted path to the member.
    const std::vector<Refused> table = {
        {price(u"1"_s, u"2147483648"_s), "\"2147483648\" is not a 32-bit integer"},
        {price(u"1"_s, u"1.5"_s), "\"SourceID\": \"1.5\" is not a 32-bit integer"},
        {price(u"1"_s, u" 5"_s), "is not a 32-bit integer"},
        {price(u"1"_s, u""_s), "is not a 32-bit integer"},
        {price(u"1e5"_s, u"1"_s), "\"zhiYingJG\": \"1e5\" is not a decimal number"},
        {price(u"12,5"_s, u"1"_s), "is not a decimal number"},
        {price(u""_s, u"1"_s), "is not a decimal number"},
        {price(u"."_s, u"1"_s), "is not a decimal number"},
        {{u"JiaoYiLiuShui_query_DataSet"_s, u"userID=1"_s, u"OnlyTOP30=yes"_s}, "is not true, false, 1 or 0"},
        {{u"JiaoYiLiuShui_query_DataSet"_s, u"userID=1"_s, u"OnlyTOP30=TRUE"_s}, "is not true, false, 1 or 0"},
        {{setPrice, u"zhiYingJG=1"_s}, "missing parameter zhiSunJG, SourceID (every parameter is required)"},
        {{u"Group_PiZhunList"_s}, "it takes groupID=string accountID=ArrayOfString groupName=string"},
        {{u"HelloWorld"_s, u"x=1"_s}, "HelloWorld has no parameter \"x\"; it takes no parameters"},
        {{u"hz_to_zm"_s, u"hz=1"_s, u"HZ=1"_s}, "has no parameter \"HZ\""},
        {{u"hz_to_zm"_s, u"hz=1"_s, u"hz=2"_s}, "parameter \"hz\" is given twice"},
        {{u"hz_to_zm"_s, u"hz"_s}, "\"hz\" is not a parameter: write name=value"},
        {{u"hz_to_zm"_s, u"=1"_s}, "is not a parameter"},
        {group(u"{"_s), "\"info\": not JSON"},
        {group(u"[]"_s), "info: expected a JSON object of GroupInfo, got an array"},
        {group(u"3"_s), "not JSON"},
        {group(uR"({"GroupId":"1"})"_s), "info: unknown element \"GroupId\""},
        {group(uR"({"groupcount":"3"})"_s), "info.groupcount: expected a 32-bit integer, got a string"},
        {group(uR"({"groupcount":3.5})"_s), "info.groupcount: 3.5 is not a 32-bit integer"},
        {group(uR"({"groupcount":3000000000})"_s), "is not a 32-bit integer"},
        {group(uR"({"GroupName":5})"_s), "info.GroupName: expected text as a string, got a number"},
        {group(uR"({"startTime":"2024-01-31"})"_s), "info.startTime: \"2024-01-31\" is not a date and time"},
        {group(uR"({"startTime":"2024-13-31T09:30:00"})"_s), "is not a date and time"},
        {{u"getserverlist"_s}, "unknown operation \"getserverlist\"; did you mean getServerList?"},
        {{u"NoSuchThing"_s}, "unknown operation \"NoSuchThing\""},
        {{u"--bogus"_s, u"HelloWorld"_s}, "unknown option --bogus"},
        {{u"--url"_s}, "--url needs a value"},
        {{u"--user"_s, u"u"_s}, "no operation given"},
        {{}, "no operation given"},
        {{u"--wsdl"_s, u"HelloWorld"_s}, "--wsdl takes no operation"},
    };
    // Nothing listens there: a command line that got through to a call would fail with 2, not 64.
    const QString closed = testsupport::FakeSoapServer::closedUrl();
    for (const Refused &refused : table) {
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        // run writes to the given streams instead of the console, so the test can read both
        // messages.
        const int code = CallCommand::run(QStringList{u"--url"_s, closed} + refused.arguments, outStream, errStream);
        // The stream buffers its text, so it is flushed before err is read.
        errStream.flush();
        const std::string context = refused.arguments.join(u' ').toStdString();
        EXPECT_EQ(code, CallCommand::Usage) << context;
        EXPECT_TRUE(err.contains(QString::fromUtf8(refused.says))) << context << "\n" << err.toStdString();
        EXPECT_TRUE(out.isEmpty()) << context;
    }
}

TEST(ParameterParserTest, SuggestsCloseOperationNames)
{
    // Suggestions come closest first: a one-letter slip gives the intended name as the first
    // entry, and a name far from every operation gives none.
    EXPECT_EQ(CallCommand::similarOperations(u"getServerLst"_s).value(0), u"getServerList"_s);
    EXPECT_TRUE(CallCommand::similarOperations(u"GroupPiZhun"_s).contains(u"Group_PiZhun"_s));
    EXPECT_TRUE(CallCommand::similarOperations(u"xyzzy"_s).isEmpty());
}

} // namespace
