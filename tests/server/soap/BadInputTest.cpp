// Requests that are not what the service expects get a fault and leave the database as it was.
#include "EngineFixture.h"
#include "HeaderPassword.h"
#include "ServiceSettings.h"
#include "SoapEnvelope.h"

#include <QUrl>

#include <httplib.h>

using namespace Qt::StringLiterals;

namespace {

// Totals compared before and after each bad request: the summed cash of all accounts and the row
// counts of trades, holdings and orders; the defaulted == compares all four.
struct Counts
{
    qint64 cash, trades, holdings, orders;
    bool operator==(const Counts &) const = default;
};

} // namespace

TEST_F(EngineFixture, BadRequestsAreFaultsAndChangeNothing)
{
    addUser(u"alice"_s);
    const QString account =
        QString::number(as(QString())->checkLoginNew201003(u"alice"_s, u"secret"_s)->acountList->at(0).accountID);
    NS_service::MyHeader header;
    header.Username = u"vevidera"_s;
    // The header password is derived from the user name and the current date, so it is worked out
    // each time the test runs.
    header.Password = NS_service::headerPassword(u"alice"_s, QDate::currentDate());
    const QString ns = NS_service::ServiceSettings::values().namespaceUri;
    const std::string good = NS_service::soap::writeRequest(
        NS_service::Op::DOBuyPre{u"600000"_s, QString(), u"10"_s, u"100"_s, account, u"alice"_s, u"0"_s}, header, ns);
    // Returns a copy of the good request with every match of from replaced by to. The search
    // resumes after the inserted text: replacing DOBuyPre with DOBuyPreX would otherwise find
    // DOBuyPre again inside the replacement and never end.
    auto replaced = [&](const std::string &from, const std::string &to) {
        std::string body = good;
        for (size_t at = body.find(from); at != std::string::npos; at = body.find(from, at + to.size())) {
            body.replace(at, from.size(), to);
        }
        return body;
    };
    // The start of a SOAP 1.2 envelope up to the body, used to hand-write a request whose buycount
    // is not an integer.
    const std::string close = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>";
    // Every case expects 400 with a Fault in the body except "too large", which puts just over 1
    // MiB of blanks in front of the good request and expects 413.
    const struct
    {
        const char *name;
        std::string body;
        int status;
    } cases[] = {
        {"not XML", good.substr(0, good.size() / 2), 400},
        {"unknown operation", replaced("DOBuyPre", "DOBuyPreX"), 400},
        {"missing parameter", replaced("<buycount>100</buycount>", ""), 400},
        {"mistyped int",
         close + "<DOmaikong_pingcang xmlns=\"" + ns.toStdString() +
             "\"><stockcode/><stockname/><buyprince>1</buyprince><buycount>many</buycount><userid>1"
             "</userid><loginname/><isvip>0</isvip><sourceID>1</sourceID><jiaoyitype/>"
             "</DOmaikong_pingcang></soap:Body></soap:Envelope>",
         400},
        {"unknown caller", replaced(header.Password->toStdString(), "0A0B0C0D0E"), 400},
        {"too large", std::string(1024 * 1024 + 10, ' ') + good, 413},
    };

    auto counts = [&] {
        // Each query returns a single row, so reading column 0 of the first step gives the sum or
        // the count.
        return m_db->read([&](sim::Transaction &tx) {
            auto one = [&](const char *sql) {
                sim::Statement statement = tx.prepare(sql);
                statement.step();
                return statement.int64(0);
            };
            return Counts{one("SELECT SUM(cash) FROM accounts"), one("SELECT COUNT(*) FROM trades"),
                          one("SELECT COUNT(*) FROM holdings"), one("SELECT COUNT(*) FROM orders")};
        });
    };
    const Counts before = counts();
    httplib::Client client("127.0.0.1", QUrl(m_url).port());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = client.Post("/webservice/service.asmx", c.body, "application/soap+xml; charset=utf-8");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        if (c.status == 400) {
            EXPECT_NE(answer->body.find("Fault"), std::string::npos);
        }
        // Checked after every case, so a change is traced to the request that made it.
        EXPECT_EQ(counts(), before);
    }
    // The untouched request still works afterwards.
    const auto answer = client.Post("/webservice/service.asmx", good, "application/soap+xml; charset=utf-8");
    ASSERT_TRUE(answer);
    // The untouched request is posted after all the refused ones, on the same client.
    EXPECT_EQ(answer->status, 200);
}
