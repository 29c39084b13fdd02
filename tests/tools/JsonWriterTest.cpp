// Answers printed as JSON: members in wire order, absent elements left out, decimals and dates as their text.
#include "JsonWriter.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace NS_service;
using namespace NS_tools;

namespace {

// One printed value, a label for the failure message, and the exact text expected.
struct Case
{
    const char *name;
    QByteArray json;
    const char *expected;
};

std::vector<Case> cases()
{
    // Only some members are set; the others appear in the expected text at their defaults, 0 for
    // integers and "" for decimals.
    ChiGu_forYingKuiInfo holding;
    holding.userID = 7;
    holding.zhiyingJG = TXSDecimal(QStringLiteral("12.50"));
    holding.sellInfo.emplace();
    holding.sellInfo->SourceID = -3;
    holding.sellInfo->name = QStringLiteral("浦发银行");

    UpgradeInfo200908 upgrade;
    upgrade.isMust = true;
    upgrade.FileNameList = QStringList{QStringLiteral("a.dll"), QStringLiteral("b \"c\"\\\n\t\x01")};
    // A list that is present but empty prints as [].
    upgrade.FileLenList = QList<qint32>{};

    STRUCTExV3 quote;
    quote.m_time = TXSDateTime(QStringLiteral("2024-01-31T09:30:00+08:00"));
    quote.m_fBuyPrice = QList<TXSDecimal>{TXSDecimal(QStringLiteral("10.10")), TXSDecimal(QStringLiteral("0"))};

    AccountInfo account;
    // An unsigned value above the qint32 maximum prints as its full number instead of wrapping to
    // a negative.
    account.accountID = 4000000000u;

    JiaoYiLiuShui_query_DataSetResult dataSet;
    // A data set prints as one JSON string holding its XML fragment.
    dataSet.schema = XmlFragment{QStringLiteral("<xs:schema/><diffgr:diffgram/>")};

    // Unset optional members are left out, while plain members always print, even at their
    // defaults. The int case spells the qint32 minimum as -2147483647 - 1, because 2147483648 is
    // not a valid int literal.
    return {
        {"nested record, absent optionals left out", JsonWriter::toJson(std::optional(holding)),
         "{\n    \"userID\": 7,\n    \"isvipcount\": 0,\n    \"num_left\": 0,\n    \"zhiyingJG\": \"12.50\",\n"
         "    \"zhisunJG\": \"\",\n    \"sellInfo\": {\n        \"SourceID\": -3,\n        \"name\": \"浦发银行\",\n"
         "        \"num_CanSell\": 0,\n        \"chengbenJG\": \"\",\n        \"baobenJG\": \"\"\n    }\n}\n"},
        {"string list with escapes, empty int list, booleans", JsonWriter::toJson(upgrade),
         "{\n    \"isMust\": true,\n    \"FileNameList\": [\n        \"a.dll\",\n"
         "        \"b \\\"c\\\"\\\\\\n\\t\\u0001\"\n    ],\n    \"FileLenList\": []\n}\n"},
        {"date and decimals keep their text", JsonWriter::toJson(quote),
         "{\n    \"m_time\": \"2024-01-31T09:30:00+08:00\",\n    \"m_fLastClose\": \"\",\n    \"m_fOpen\": \"\",\n"
         "    \"m_fHigh\": \"\",\n    \"m_fLow\": \"\",\n    \"m_fNewPrice\": \"\",\n    \"m_fVolume\": \"\",\n"
         "    \"m_fAmount\": \"\",\n    \"m_fBuyPrice\": [\n        \"10.10\",\n        \"0\"\n    ]\n}\n"},
        {"unsigned int beyond qint32", JsonWriter::toJson(QList<AccountInfo>{account}),
         "[\n    {\n        \"accountID\": 4000000000,\n        \"canJiaoYi_for_Group\": false\n    }\n]\n"},
        {"absent record result", JsonWriter::toJson(std::optional<GroupInfo>()), "null\n"},
        {"empty list result", JsonWriter::toJson(QList<ServerInfo>()), "[]\n"},
        {"base64Binary", JsonWriter::toJson(QByteArray("\x00\xff", 2)), "\"AP8=\"\n"},
        {"data set as its XML text", JsonWriter::toJson(std::optional(dataSet)),
         "\"<xs:schema/><diffgr:diffgram/>\"\n"},
        {"absent data set", JsonWriter::toJson(std::optional<JiaoYiLiuShui_query_DataSetResult>()), "null\n"},
        {"int result", JsonWriter::toJson(qint32(-2147483647 - 1)), "-2147483648\n"},
        {"none result", JsonWriter::null(), "null\n"},
    };
}

TEST(JsonWriterTest, PrintsServiceValues)
{
    for (const Case &c : cases()) {
        EXPECT_EQ(c.json.toStdString(), std::string(c.expected)) << c.name;
        // Whatever it prints is JSON another reader accepts.
        QJsonParseError error;
        // QJsonDocument only accepts an object or array at the top, so the brackets let it also
        // check bare results such as null, numbers and strings.
        const QByteArray wrapped = "[" + c.json + "]";
        QJsonDocument::fromJson(wrapped, &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << c.name << ": " << error.errorString().toStdString();
    }
}

} // namespace
