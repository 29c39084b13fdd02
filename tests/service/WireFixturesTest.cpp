// The codec against hand-written envelopes: the requests it writes and the answers it must read.
#include "FakeSoapServer.h"
#include "HeaderPassword.h"
#include "ServiceSettings.h"
#include "SoapEnvelope.h"
#include "XmlCompare.h"

#include <gtest/gtest.h>

using namespace NS_service;
using namespace Qt::StringLiterals;
using testsupport::readFixture;
using testsupport::xmlDifference;

namespace {

// Compares the requests soap::writeRequest produces with fixture files read through readFixture.
// It also reads fixture and hand-built answers through soap::readResponse. xmlDifference yields an
// empty string when the two documents agree and otherwise a description, which is printed on
// failure. Every request header names the same user, with a password made by headerPassword for a
// fixed date, so the fixtures do not depend on the day the tests run. answer returns whatever
// readResponse gives for the operation's result type, and faults surface as ServiceFault.
const QString ns = u"http://brightfen.com/webservice/"_s;

// Username is fixed; only the password varies with user and date.
MyHeader headerFor(const QString &user, QDate date)
{
    MyHeader header;
    header.Username = u"vevidera"_s;
    header.Password = headerPassword(user, date);
    return header;
}

template <class Request> void expectRequest(const char *fixture, const Request &request, const MyHeader &header)
{
    const std::string expected = readFixture(QString::fromLatin1(fixture));
    // Empty text means the fixture was not found; ASSERT leaves only this helper, and the message
    // names the file.
    ASSERT_FALSE(expected.empty()) << fixture;
    EXPECT_EQ(xmlDifference(expected, soap::writeRequest(request, header, ns)), "") << fixture;
}

template <class Request> ResultType<typename Request::Result> answer(const char *fixture)
{
    const std::string text = readFixture(QString::fromLatin1(fixture));
    // EXPECT rather than ASSERT, since ASSERT works only in a function returning void; the empty
    // text then still goes on to readResponse.
    EXPECT_FALSE(text.empty()) << fixture;
    return soap::readResponse<Request>(text);
}

} // namespace

TEST(WireRequests, EveryParameterKindIsWrittenAsTheServiceExpects)
{
    // One header for every request made after logging in as abc.
    const MyHeader abc = headerFor(u"abc"_s, QDate(2012, 3, 5));

    // Before login the header carries an empty password element.
    expectRequest("wire/request-getServerList.xml", Op::getServerList{}, headerFor(QString(), QDate(2012, 3, 5)));
    // Strings, escaped; an empty value still goes out as an element.
    expectRequest("wire/request-URL_ModifiedPassPage.xml", Op::URL_ModifiedPassPage{u"张三"_s, u"p&w<d"_s, QString()},
                  headerFor(u"张三"_s, QDate(2012, 3, 5)));
    // A negative int is written with its sign.
    expectRequest("wire/request-GuPiaoPanDian_DayPH20090606.xml",
                  Op::GuPiaoPanDian_DayPH20090606{u"2012/3/5"_s, -1, 20}, abc);
    expectRequest("wire/request-JiaoYiLiuShui_query_DataSet4BCB.xml",
                  Op::JiaoYiLiuShui_query_DataSet4BCB{u"10001"_s, true}, abc);
    // TXSDecimal built from text keeps "12.50" as given, trailing zero included, while
    // fromDouble(9.8) writes its own text.
    expectRequest("wire/request-ChiGu_setYingKuiJG.xml",
                  Op::ChiGu_setYingKuiJG{TXSDecimal(u"12.50"_s), TXSDecimal::fromDouble(9.8), 42}, abc);
    expectRequest("wire/request-Group_PiZhunList.xml",
                  Op::Group_PiZhunList{u"7"_s, QStringList{u"10001"_s, u"10002"_s}, u"一班"_s}, abc);

    // A record parameter: the unassigned GroupName is left out, the int and dates are always written.
    GroupInfo info;
    info.GroupID = u"7"_s;
    info.startTime = TXSDateTime(u"2012-03-01T09:30:00+08:00"_s);
    expectRequest("wire/request-Group_modifyGroup.xml", Op::Group_modifyGroup{info}, abc);
}

TEST(WireAnswers, RecordWithNestedArrayAndMissingElements)
{
    const auto login = answer<Op::checkLoginNew201003>("wire/answer-checkLoginNew201003.xml");
    ASSERT_TRUE(login.has_value());
    ASSERT_TRUE(login->acountList.has_value());
    ASSERT_EQ(login->acountList->size(), 2);
    const AccountInfo &free = login->acountList->at(0);
    // accountID is unsigned: 10001 here, and 4294967295, the largest quint32, for the second
    // account.
    EXPECT_EQ(free.accountID, 10001u);
    EXPECT_EQ(free.accountName, u"免费账户"_s);
    // Missing elements read as unset optionals and as a false bool.
    EXPECT_FALSE(free.accountGroup.has_value());
    EXPECT_FALSE(free.canJiaoYi_for_Group);
    EXPECT_EQ(login->acountList->at(1).accountID, 4294967295u);
    EXPECT_TRUE(login->acountList->at(1).canJiaoYi_for_Group);
    EXPECT_EQ(login->huiyuan_dengji, 2);
    // No dasai element: no contest, and no contest title.
    EXPECT_EQ(login->dasai, 0);
    EXPECT_FALSE(login->dasai_info.has_value());
}

TEST(WireAnswers, QuoteLevelsKeepTheirOrderAndText)
{
    const auto quote = answer<Op::getHangQing_v3>("wire/answer-getHangQing_v3.xml");
    ASSERT_TRUE(quote.has_value());
    EXPECT_EQ(quote->m_szLabel, u"000001"_s);
    EXPECT_EQ(quote->m_fHigh.text(), u"11.20"_s); // decimals keep the received text
    ASSERT_TRUE(quote->m_fBuyPrice && quote->m_fSellPrice && quote->m_fBuyVolume && quote->m_fSellVolume);
    // Five price levels, read in the order they appear.
    ASSERT_EQ(quote->m_fBuyPrice->size(), 5);
    EXPECT_EQ(quote->m_fBuyPrice->at(0).text(), u"11.04"_s);
    EXPECT_EQ(quote->m_fBuyPrice->at(4).text(), u"11.00"_s);
    EXPECT_EQ(quote->m_fSellVolume->at(4).text(), u"1000"_s);
    // Converting to local time and back to UTC must keep the instant, whatever this machine's
    // zone.
    EXPECT_EQ(quote->m_time.toLocalDateTime().toUTC(), QDateTime(QDate(2012, 3, 5), QTime(2, 15, 30, 250), Qt::UTC));
}

TEST(WireAnswers, ArrayOfRecordsWithOptionalNestedRecord)
{
    const auto holdings =
        answer<Op::ChiGu_getChiGuInfoLst_forYingKui>("wire/answer-ChiGu_getChiGuInfoLst_forYingKui.xml");
    ASSERT_EQ(holdings.size(), 2);
    // Only the first holding has a sellInfo; for the second it reads as unset, while its plain
    // fields are still read.
    ASSERT_TRUE(holdings[0].sellInfo.has_value());
    EXPECT_EQ(holdings[0].sellInfo->name, u"浦发银行"_s);
    EXPECT_EQ(holdings[0].sellInfo->num_CanSell, 200);
    EXPECT_EQ(holdings[0].sellInfo->chengbenJG.text(), u"10.123"_s);
    EXPECT_EQ(holdings[0].zhisunJG.text(), u"9.50"_s);
    EXPECT_FALSE(holdings[1].sellInfo.has_value());
    EXPECT_EQ(holdings[1].num_left, 100);
}

TEST(WireAnswers, PrefixedAndReorderedElementsAreRead)
{
    // The fixture uses prefixed and reordered elements, and both servers are still read field by
    // field.
    const auto servers = answer<Op::getServerList>("wire/answer-getServerList-prefixed.xml");
    ASSERT_EQ(servers.size(), 2);
    EXPECT_EQ(servers[0].name, u"明沼主站"_s);
    EXPECT_EQ(servers[1].name, u"傲视群雄"_s);
    EXPECT_EQ(servers[1].url, u"http://127.0.0.2:8780/webservice/service.asmx"_s);
}

TEST(WireAnswers, PrimitiveResults)
{
    // A negative int, a string that keeps its text, and a bool that reads true.
    EXPECT_EQ(answer<Op::Buy_Check>("wire/answer-Buy_Check.xml"), -1);
    EXPECT_EQ(answer<Op::getHangQing_CurJG>("wire/answer-getHangQing_CurJG.xml"), u"11.05"_s);
    EXPECT_TRUE(answer<Op::DOBuyPre>("wire/answer-DOBuyPre.xml"));
    // Binary results come back as raw bytes, eight of them here.
    EXPECT_EQ(answer<Op::GetLoginLogoPictureData>("wire/answer-GetLoginLogoPictureData.xml"),
              QByteArray("\x89PNG\r\n\x1a\n", 8));
    answer<Op::ClearHeart200907>("wire/answer-ClearHeart200907.xml"); // no result, no throw
}

TEST(WireAnswers, NilOrMissingResultIsNoRecordOrEmptyList)
{
    // A nil result and an absent one both give an unset record; an absent list gives an empty one.
    EXPECT_FALSE(answer<Op::Group_getGroupByAdminName>("wire/answer-Group_getGroupByAdminName-nil.xml").has_value());
    EXPECT_FALSE(
        answer<Op::Group_getGroupByAdminName>("wire/answer-Group_getGroupByAdminName-missing.xml").has_value());
    EXPECT_TRUE(answer<Op::MaiDan_getlist>("wire/answer-MaiDan_getlist-missing.xml").isEmpty());
}

TEST(WireAnswers, DataSetIsKeptVerbatim)
{
    const auto dataSet = answer<Op::ChiGU_query_DataSet>("wire/answer-ChiGU_query_DataSet.xml");
    ASSERT_TRUE(dataSet.has_value());
    ASSERT_TRUE(dataSet->schema.has_value());
    const QString xml = dataSet->schema->xml;
    // The text starts with the schema element as received, its attributes and empty xmlns
    // included.
    EXPECT_TRUE(xml.startsWith(u"<xs:schema id=\"NewDataSet\" xmlns=\"\""_s)) << xml.toStdString();
    // It ends at the end of the diffgram, with nothing of the result's own end tag.
    EXPECT_TRUE(xml.endsWith(u"</NewDataSet></diffgr:diffgram>"_s)) << xml.toStdString();
    EXPECT_TRUE(xml.contains(u"<xs:element name=\"label\" type=\"xs:string\" minOccurs=\"0\" />"_s));
}

TEST(WireAnswers, DataSetIsExactlyTheContentOfItsElement)
{
    // The result's own end tag written in a comment, CDATA, a processing instruction or an attribute value, or a
    // nested element of the same name, must not end the data set early or late.
    const struct
    {
        std::string content;
        std::string afterResult;
        std::string afterEnvelope;
    } cases[] = {
        {"<t>1</t>", "", "<!-- </ChiGU_query_DataSetResult> -->"},
        {"<t>1</t>", "<!-- </ChiGU_query_DataSetResult> --><x/>", ""},
        {"<t a=\"/>\" b='</ChiGU_query_DataSetResult>'>1</t><!-- </ChiGU_query_DataSetResult> -->", "", ""},
        {"<t><![CDATA[</ChiGU_query_DataSetResult>]]></t><?pi </ChiGU_query_DataSetResult>?>", "", ""},
        {"<ChiGU_query_DataSetResult>nested</ChiGU_query_DataSetResult><e/>", "<x/>", ""},
    };
    for (const auto &c : cases) {
        // Each case wraps its content in one answer, with extra text after the result element or
        // after the envelope.
        const std::string text = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                                 "<ChiGU_query_DataSetResponse xmlns=\"http://brightfen.com/webservice/\">"
                                 "<ChiGU_query_DataSetResult>" +
                                 c.content + "</ChiGU_query_DataSetResult>" + c.afterResult +
                                 "</ChiGU_query_DataSetResponse></soap:Body></soap:Envelope>" + c.afterEnvelope;
        const auto dataSet = soap::readResponse<Op::ChiGU_query_DataSet>(text);
        ASSERT_TRUE(dataSet.has_value() && dataSet->schema.has_value()) << text;
        // The data set text must equal the content byte for byte.
        EXPECT_EQ(dataSet->schema->xml.toStdString(), c.content) << text;
    }
}

TEST(WireAnswers, FaultsAndUnreadableAnswersAreServiceFaults)
{
    try {
        answer<Op::DOBuyPre>("wire/answer-fault.xml");
        FAIL() << "a fault must throw";
    } catch (const ServiceFault &fault) {
        EXPECT_EQ(fault.reason(), u"账户不属于当前用户"_s);
        // The code keeps its prefix as written in the fault.
        EXPECT_EQ(fault.code(), u"soap:Receiver"_s);
    }
    EXPECT_THROW(answer<Op::DOBuyPre>("wire/answer-not-xml.txt"), ServiceFault);
    // The answer of another operation is not this operation's answer.
    EXPECT_THROW(answer<Op::DOSellPre>("wire/answer-DOBuyPre.xml"), ServiceFault);

    // Text that is no number, a number beyond the 32-bit int range (whose largest value is
    // 2147483647), and empty text must each fail the read rather than give a value.
    const char *badValues[] = {
        "<Buy_CheckResult>x1</Buy_CheckResult>",
        "<Buy_CheckResult>99999999999</Buy_CheckResult>",
        "<Buy_CheckResult></Buy_CheckResult>",
    };
    for (const char *bad : badValues) {
        const std::string text = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                                 "<Buy_CheckResponse xmlns=\"http://brightfen.com/webservice/\">" +
                                 std::string(bad) + "</Buy_CheckResponse></soap:Body></soap:Envelope>";
        EXPECT_THROW(soap::readResponse<Op::Buy_Check>(text), ServiceFault) << bad;
    }
}
