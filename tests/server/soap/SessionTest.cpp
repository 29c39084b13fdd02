// Who may act for a name: only a client that logged in with the password, from the address it logged in
// from, while its session lasts. Also the login throttle, the media types the endpoint takes, what its faults
// show, and the cap on stored free text.
#include "EngineFixture.h"
#include "HeaderPassword.h"
#include "ServiceOperations.h"
#include "ServiceSettings.h"
#include "SoapEnvelope.h"

#include <QTimeZone>

#include <curl/curl.h>

using namespace Qt::StringLiterals;
using namespace std::string_literals;
using namespace NS_service;

namespace {

const QString here = u"127.0.0.1"_s;
const QString there = u"127.0.0.2"_s; // all of 127/8 is loopback, so a second client machine on one host

struct Reply
{
    long status = 0;
    std::string body;

    /// The fault's reason; empty when the answer is no fault.
    QString fault() const
    {
        soap::Envelope envelope;
        QString reason;
        QString code;
        try {
            soap::parseEnvelope(body, envelope);
        } catch (const ServiceFault &) {
            return u"(unreadable answer)"_s;
        }
        return soap::readFault(envelope, reason, code) ? reason : QString();
    }
};

class Sessions : public EngineFixture
{
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        m_world->sessions->setClock([this] { return m_now; });
        m_world->loginThrottle->setClock([this] { return m_now; });
        addUser(u"alice"_s);
        addUser(u"bob"_s);
    }

    /// Moves the wall clock on.
    void later(int minutes, int seconds = 0) { m_now = m_now.addSecs(minutes * 60 + seconds); }

    /// One POST to the endpoint from the local address `from`; a null `contentType` sends none.
    Reply post(const QString &from, const std::string &body,
               const char *contentType = "application/soap+xml; charset=utf-8")
    {
        Reply reply;
        std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
        const std::string url = m_url.toStdString();
        const std::string interface = "host!" + from.toStdString();
        // "Content-Type:" with nothing after it removes the header libcurl would add.
        const std::string type = contentType ? "Content-Type: "s + contentType : "Content-Type:"s;
        std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(curl_slist_append(nullptr, type.c_str()),
                                                                            &curl_slist_free_all);
        curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_INTERFACE, interface.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, long(body.size()));
        curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 20L);
        curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
        curl_easy_setopt(
            curl.get(), CURLOPT_WRITEFUNCTION, +[](char *data, size_t size, size_t count, void *out) {
                static_cast<std::string *>(out)->append(data, size * count);
                return size * count;
            });
        const CURLcode result = curl_easy_perform(curl.get());
        EXPECT_EQ(result, CURLE_OK) << curl_easy_strerror(result);
        curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
        return reply;
    }

    /// A request envelope with the header password the named user's client sends (none for an empty name).
    template <class Request> static std::string envelope(const QString &name, const Request &request = {})
    {
        MyHeader header;
        header.Username = u"vevidera"_s;
        header.Password = name.isEmpty() ? QString() : headerPassword(name, QDate::currentDate());
        return soap::writeRequest(request, header, ServiceSettings::values().namespaceUri);
    }

    /// Logs the user in from `from`; the login answer's errCode.
    int logInFrom(const QString &from, const QString &name, const QString &password = u"secret"_s)
    {
        const Reply reply = post(from, envelope(QString(), Op::checkLoginNew201003{name, password}));
        return soap::readResponse<Op::checkLoginNew201003>(reply.body)->errCode;
    }

    QString firstAccount(const QString &name)
    {
        return m_db->read([&](sim::Transaction &tx) {
            sim::Statement row = tx.prepare(
                "SELECT a.id FROM accounts a JOIN users u ON u.id = a.user_id WHERE u.name = ? ORDER BY a.id");
            row.bindAll(name);
            return row.step() ? QString::number(row.int64(0)) : QString();
        });
    }

    /// A market buy of 100 shares of 600000 for `name`'s first account, posted from `from`.
    Reply buyFrom(const QString &from, const QString &name)
    {
        const QString account = firstAccount(name);
        return post(from, envelope(name, Op::DOBuyNow_vip{u"600000"_s, QString(), QString(), u"100"_s, account, name,
                                                          u"0"_s, u"实时买入"_s, u"0"_s, u"0"_s}));
    }

    /// The cash of `name`'s first account, read from the store (fen).
    qint64 cashOf(const QString &name)
    {
        const qint64 account = firstAccount(name).toLongLong();
        return m_db->read([&](sim::Transaction &tx) {
            sim::Statement row = tx.prepare("SELECT cash FROM accounts WHERE id = ?");
            row.bindAll(account);
            return row.step() ? row.int64(0) : qint64(-1);
        });
    }

    QDateTime m_now = QDateTime(QDate(2026, 12, 9), QTime(2, 0), QTimeZone::utc());
};

const QString again = u"请重新登录。"_s;

} // namespace

TEST_F(Sessions, OnlyTheAddressThatLoggedInActsForTheName)
{
    const qint64 cash = cashOf(u"alice"_s);
    // Nobody has logged in: knowing the name is not enough, from either address.
    for (const QString &from : {here, there}) {
        EXPECT_EQ(buyFrom(from, u"alice"_s).fault(), again) << from.toStdString();
    }
    EXPECT_EQ(post(here, envelope(QString(), Op::getAccountInfoList{u"alice"_s})).fault(), u"请先登录。"_s);

    ASSERT_EQ(logInFrom(here, u"alice"_s), 0);
    const Reply stolen = buyFrom(there, u"alice"_s);
    EXPECT_EQ(stolen.status, 400);
    EXPECT_EQ(stolen.fault(), again);
    EXPECT_EQ(cashOf(u"alice"_s), cash);
    // Bob's login from the second machine gives no rights to alice's name there.
    ASSERT_EQ(logInFrom(there, u"bob"_s), 0);
    EXPECT_EQ(buyFrom(there, u"alice"_s).fault(), again);

    const Reply own = buyFrom(here, u"alice"_s);
    EXPECT_EQ(own.fault(), QString());
    EXPECT_TRUE(soap::readResponse<Op::DOBuyNow_vip>(own.body));
    EXPECT_LT(cashOf(u"alice"_s), cash);

    // Without single login a second machine may log in too, and both keep working.
    ASSERT_EQ(logInFrom(there, u"alice"_s), 0);
    EXPECT_EQ(buyFrom(there, u"alice"_s).fault(), QString());
    EXPECT_EQ(buyFrom(here, u"alice"_s).fault(), QString());
}

TEST_F(Sessions, PrivateOperationsNeedTheSessionAndPublicOnesDoNot)
{
    const QString account = firstAccount(u"bob"_s);
    GroupInfo group;
    group.GroupID = u"1"_s;
    const std::vector<std::pair<const char *, std::string>> closed = {
        {"sell", envelope(u"bob"_s, Op::DOSellNow{u"600000"_s, {}, {}, u"100"_s, account, u"bob"_s, {}, {}, u"0"_s})},
        {"cancel", envelope(u"bob"_s, Op::DOCheDan{{}, {}, {}, {}, account, u"1"_s, {}, {}})},
        {"holdings", envelope(u"bob"_s, Op::ChiGu_getChiGuInfoLst_forSell{account})},
        {"pending orders", envelope(u"bob"_s, Op::MaiDan_getlist{account})},
        {"transaction log", envelope(u"bob"_s, Op::JiaoYiLiuShui_query_DataSet4BCB{account, false})},
        {"stop targets", envelope(u"bob"_s, Op::ChiGu_setYingKuiJG{TXSDecimal(u"1"_s), TXSDecimal(u"1"_s), 1})},
        {"expert view (coins)", envelope(u"bob"_s, Op::GaoShou_view20090502{u"1"_s, u"bob"_s, u"alice"_s})},
        {"follow an expert", envelope(u"bob"_s, Op::GaoShou_AddNew{u"bob"_s, account})},
        {"group change", envelope(u"bob"_s, Op::Group_modifyGroup{group})},
        {"group export", envelope(u"bob"_s, Op::JiaoYiLiuShui_query_DataSet_for_Group4BCB{u"1"_s})},
        {"account figures", envelope(u"bob"_s, Op::Accountquery_detail{account})},
        {"heartbeat", envelope(u"bob"_s, Op::SendHeart200907{u"bob"_s})},
    };
    const std::vector<std::pair<const char *, std::string>> open = {
        {"quote", envelope(QString(), Op::getHangQing_v3{u"600000"_s})},
        {"server list", envelope(QString(), Op::getServerList{})},
        {"logo", envelope(QString(), Op::GetLoginLogoPictureName{})},
        {"fee rates", envelope(u"bob"_s, Op::getJiaoYiShiJianInfo{})},
    };
    for (const auto &[what, body] : closed) {
        EXPECT_EQ(post(here, body).fault(), again) << what;
    }
    for (const auto &[what, body] : open) {
        EXPECT_EQ(post(there, body).fault(), QString()) << what;
    }
    ASSERT_EQ(logInFrom(here, u"bob"_s), 0);
    for (const auto &[what, body] : closed) {
        // Past the session check: what the operation makes of its arguments is its own affair.
        EXPECT_NE(post(here, body).fault(), again) << what;
        EXPECT_EQ(post(there, body).fault(), again) << what;
    }
}

TEST_F(Sessions, ASessionEndsAfterTheIdleTimeWithoutACall)
{
    m_world->sessions->configure({std::chrono::minutes(30), false});
    ASSERT_EQ(logInFrom(here, u"alice"_s), 0);
    // Each call keeps it open for another 30 minutes, so a steady user never sees it end.
    for (int call = 0; call < 3; ++call) {
        later(29);
        EXPECT_EQ(post(here, envelope(u"alice"_s, Op::SendHeart200907{u"alice"_s})).fault(), QString()) << call;
    }
    later(30, 1);
    EXPECT_EQ(buyFrom(here, u"alice"_s).fault(), again);
    // Gone for good: the clock coming back does not revive it.
    m_now = m_now.addSecs(-120);
    EXPECT_EQ(buyFrom(here, u"alice"_s).fault(), again);
    ASSERT_EQ(logInFrom(here, u"alice"_s), 0);
    EXPECT_EQ(buyFrom(here, u"alice"_s).fault(), QString());
}

TEST_F(Sessions, SingleLoginEndsTheOlderSessionAndSaysSo)
{
    const auto heartbeat = [&](const QString &from) {
        return soap::readResponse<Op::SendHeart200907>(post(from, envelope(u"alice"_s, Op::SendHeart200907{})).body);
    };
    ASSERT_EQ(logInFrom(here, u"alice"_s), 0);
    EXPECT_EQ(heartbeat(here)->OnlyOneLoginCheck, u"0"_s);

    m_world->sessions->configure({std::chrono::minutes(120), true});
    ASSERT_EQ(logInFrom(here, u"alice"_s), 0);
    ASSERT_EQ(logInFrom(there, u"alice"_s), 0);
    EXPECT_EQ(buyFrom(here, u"alice"_s).fault(), again);
    EXPECT_EQ(heartbeat(there)->OnlyOneLoginCheck, u"1"_s);
    EXPECT_EQ(buyFrom(there, u"alice"_s).fault(), QString());
    // Another user's login leaves it alone.
    ASSERT_EQ(logInFrom(here, u"bob"_s), 0);
    EXPECT_EQ(buyFrom(there, u"alice"_s).fault(), QString());

    // The client that ends its heartbeat ends its session; it cannot end someone else's.
    EXPECT_EQ(post(here, envelope(u"bob"_s, Op::ClearHeart200907{u"alice"_s})).fault(),
              u"只能以当前登录用户的身份操作。"_s);
    EXPECT_EQ(buyFrom(there, u"alice"_s).fault(), QString());
    EXPECT_EQ(post(there, envelope(u"alice"_s, Op::ClearHeart200907{u"alice"_s})).fault(), QString());
    EXPECT_EQ(buyFrom(there, u"alice"_s).fault(), again);
}

TEST_F(Sessions, FailedLoginsForANameTurnItAwayUntilTheWindowPasses)
{
    // Four failures, then the right password: it still works, and clears the count.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(logInFrom(here, u"alice"_s, u"wrong"_s), 1);
    }
    EXPECT_EQ(logInFrom(here, u"alice"_s), 0);
    for (int i = 0; i < 5; ++i) {
        later(0, 10);
        EXPECT_EQ(logInFrom(there, u"alice"_s, u"guess%1"_s.arg(i)), 1);
    }
    // The fifth failure closes the name, from every address and for the right password too.
    EXPECT_EQ(logInFrom(there, u"alice"_s), 1);
    EXPECT_EQ(logInFrom(here, u"alice"_s), 1);
    EXPECT_EQ(post(here, envelope(QString(), Op::URL_change{u"alice"_s, u"secret"_s})).fault(),
              u"用户名或密码错误。"_s);
    // Other names are untouched.
    EXPECT_EQ(logInFrom(there, u"bob"_s), 0);
    // Ten minutes after the first of the five the window has moved past it.
    later(10, -41);
    EXPECT_EQ(logInFrom(here, u"alice"_s), 1);
    later(0, 1);
    EXPECT_EQ(logInFrom(here, u"alice"_s), 0);
}

TEST_F(Sessions, FailedLoginsFromAnAddressTurnItAwayUntilTheWindowPasses)
{
    // Twenty wrong guesses spread over names (none reaches five) close the address, for every name.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(logInFrom(there, u"name%1"_s.arg(i % 5), u"wrong"_s), 1) << i;
    }
    EXPECT_EQ(logInFrom(there, u"alice"_s), 1);
    EXPECT_EQ(logInFrom(here, u"alice"_s), 0);
    later(10, 1);
    EXPECT_EQ(logInFrom(there, u"alice"_s), 0);
}

TEST_F(Sessions, APostNeedsASoapMediaType)
{
    const std::string body = envelope(QString(), Op::getServerList{});
    const struct
    {
        const char *type;
        long status;
    } cases[] = {
        {"application/soap+xml; charset=utf-8", 200},
        {"application/soap+xml;charset=utf-8;action=\"http://tempuri.org/getServerList\"", 200},
        {"APPLICATION/SOAP+XML", 200},
        {"text/xml; charset=utf-8", 200},
        {nullptr, 415},
        {"application/json", 415},
        {"application/soap+xml-evil", 415},
        {"text/xml2", 415},
        {"text/plain; charset=utf-8", 415},
        {"application/x-www-form-urlencoded", 415},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(post(here, body, c.type).status, c.status) << (c.type ? c.type : "(none)");
    }
}

TEST_F(Sessions, ADatabaseFailureFaultsWithoutItsSqlOrPaths)
{
    m_db->write([](sim::Transaction &tx) { tx.exec("DROP TABLE announcements"); });
    sim::SoapHandler endpoint(
        [this](const sim::SoapCall &call) {
            return sim::SimService::forHeader(*m_world, call.header, call.remoteAddress, call.operation);
        },
        m_url);
    sim::HttpRequest request;
    request.method = u"POST"_s;
    request.path = sim::SoapHandler::endpointPath();
    request.headers.insert(u"content-type"_s, u"application/soap+xml; charset=utf-8"_s);
    request.remoteAddress = here;
    request.body = envelope(QString(), Op::getGongGao{});
    sim::HttpResponse response;
    ASSERT_TRUE(endpoint.handle(request, response));

    EXPECT_EQ(response.status, 500);
    const QString reason = Reply{response.status, response.body}.fault();
    EXPECT_EQ(reason, u"服务器内部错误，请稍后再试。"_s);
    const QString body = QString::fromStdString(response.body);
    for (const QString &secret :
         {u"SELECT"_s, u"announcements"_s, u"no such table"_s, u"does not exist"_s, m_dir.path()}) {
        EXPECT_FALSE(body.contains(secret, Qt::CaseInsensitive)) << secret.toStdString();
    }
    // The request log keeps the detail.
    EXPECT_TRUE(response.logNote.contains(u"announcements"_s)) << response.logNote.toStdString();
}

TEST_F(Sessions, ACancelReasonIsCutToFortyCharacters)
{
    ASSERT_EQ(logInFrom(here, u"alice"_s), 0);
    auto alice = as(u"alice"_s);
    const QString account = firstAccount(u"alice"_s);
    const auto quote = alice->getHangQing_v3(u"600000"_s);
    const QString low = quote->m_fLastClose.text(); // well under the ask at a calm open: the order waits
    ASSERT_TRUE(alice->DOBuyPre(u"600000"_s, QString(), u"%1"_s.arg(low.toDouble() * 0.95, 0, 'f', 2), u"100"_s,
                                account, u"alice"_s, u"0"_s));
    const auto waiting = alice->MaiDan_getlist(account);
    ASSERT_EQ(waiting.size(), 1);
    const QString reason = u"原因"_s.repeated(30) + u"\r\n尾巴"_s;
    ASSERT_TRUE(alice->DOCheDan(u"600000"_s, QString(), waiting[0].dongJieZiJin.text(), u"100"_s, account,
                                QString::number(waiting[0].SourceID), waiting[0].leibie.value_or(QString()), reason));
    const QString stored = m_db->read([&](sim::Transaction &tx) {
        sim::Statement row = tx.prepare("SELECT result FROM trades WHERE account_id = ? ORDER BY id DESC");
        row.bindAll(account.toLongLong());
        return row.step() ? row.text(0) : QString();
    });
    EXPECT_EQ(stored, u"原因"_s.repeated(20));
}
