// Who the header password names: the dates accepted, names that collide across dates, unknown names.
#include "EngineFixture.h"
#include "HeaderPassword.h"
#include "HttpTransport.h"
#include "ServiceSettings.h"
#include "ServiceSoapProxy.h"

using namespace Qt::StringLiterals;
using NS_service::ServiceFault;

namespace {

class Identity : public EngineFixture
{
protected:
    /// A client whose calendar says `date`.
    std::unique_ptr<NS_service::ServiceSoap> asOn(const QString &name, QDate date)
    {
        NS_service::MyHeader header;
        header.Username = u"vevidera"_s;
        header.Password = NS_service::headerPassword(name, date);
        return std::make_unique<NS_service::ServiceSoapProxy>(
            m_url, header, NS_service::ServiceSettings::values().namespaceUri, NS_service::HttpTransport(5000, 5000));
    }
    QString firstAccount(const QString &name)
    {
        return QString::number(as(QString())->checkLoginNew201003(name, u"secret"_s)->acountList->at(0).accountID);
    }
    QString cash(NS_service::ServiceSoap &service, const QString &account)
    {
        return service.getAccountValueByFieldName(account, u"现金余额"_s, u"decimal"_s);
    }
};

} // namespace

TEST_F(Identity, TodayYesterdayAndTomorrowAreAcceptedAnotherYearIsNot)
{
    addUser(u"张三"_s);
    const QString account = firstAccount(u"张三"_s);
    const QDate today = QDate::currentDate();
    for (int offset : {-1, 0, 1}) {
        EXPECT_EQ(cash(*asOn(u"张三"_s, today.addDays(offset)), account), u"100000.00"_s) << offset;
    }
    // Short names only mix with the year; a password made in another year names nobody.
    EXPECT_THROW(cash(*asOn(u"张三"_s, today.addYears(-1)), account), ServiceFault);
    EXPECT_THROW(cash(*as(u"无名氏"_s), account), ServiceFault);
}

TEST_F(Identity, NamesThatCollideAcrossDatesAreToldApart)
{
    // "user0001" mixed with today's date is "user0000" mixed with yesterday's (or the other way round):
    // today's reading wins, whichever of the two was seen first.
    addUser(u"user0000"_s);
    addUser(u"user0001"_s);
    const QString first = firstAccount(u"user0000"_s);
    const QString second = firstAccount(u"user0001"_s);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(cash(*as(u"user0000"_s), first), u"100000.00"_s);
        EXPECT_EQ(cash(*as(u"user0001"_s), second), u"100000.00"_s);
        EXPECT_THROW(cash(*as(u"user0001"_s), first), ServiceFault);
    }
}
