/*
 * Tests how Option::Config turns built-in defaults and configuration files into service settings,
 * and how OperatorInfo switches servers and accounts. Config::load or loadAll fills public fields,
 * serviceValues builds a ServiceSettings::Values from them, and apply writes that into the
 * process-wide ServiceSettings binding, which OperatorInfo::setCurrentServer also changes. Each
 * fixture snapshots the binding in SetUp and restores it in TearDown, so an address set by apply
 * or setCurrentServer cannot leak into a later test. Configuration files go into a temporary
 * folder owned by the fixture.
 */
#include "Config.h"
#include "OperatorInfo.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using NS_service::ServiceSettings;

namespace {

// The binding's values are process-wide: each test leaves them as it found them.
class ServiceSettingsGuard : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = ServiceSettings::values(); }
    void TearDown() override { ServiceSettings::setValues(m_saved); }

    // Writes text to simtrader.conf in the fixture's folder, truncating earlier content, and
    // returns its path; a second call in one test rewrites the same file. EXPECT is used instead
    // of ASSERT because ASSERT cannot appear in a function that returns a value.
    QString writeConf(const QByteArray &text)
    {
        EXPECT_TRUE(m_dir.isValid());
        const QString path = m_dir.filePath(u"simtrader.conf"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }

private:
    ServiceSettings::Values m_saved;
    // Made with the fixture, so each test starts from an empty folder that is removed afterwards.
    QTemporaryDir m_dir;
};

using ConfigTest = ServiceSettingsGuard;
using OperatorInfoTest = ServiceSettingsGuard;

// A missing file makes load return false but leaves every field at its default: a server on the
// loopback address at port 8780, with timeouts of 10 s and 30 s held as 10000 and 30000 ms.
TEST_F(ConfigTest, DefaultsPointAtTheLocalServer)
{
    Option::Config config;
    EXPECT_FALSE(config.load(u"/nonexistent/simtrader.conf"_s));
    const ServiceSettings::Values values = config.serviceValues();
    // A default-built Values is the reference for namespaceUri and supportTelephone, which the
    // config must pass through unchanged.
    const ServiceSettings::Values binding;
    EXPECT_EQ(values.defaultAddress, u"http://127.0.0.1:8780/webservice/service.asmx"_s);
    EXPECT_EQ(values.namespaceUri, binding.namespaceUri);
    EXPECT_EQ(values.headerUserName, u"vevidera"_s);
    EXPECT_EQ(values.supportTelephone, binding.supportTelephone);
    EXPECT_EQ(values.connectTimeoutMs, 10000);
    EXPECT_EQ(values.totalTimeoutMs, 30000);
    EXPECT_EQ(config.quotesPageBase, u"http://127.0.0.1:8780/quote/"_s);
    EXPECT_EQ(config.registerPage, u"http://127.0.0.1:8780/dnt/register.aspx"_s);
    EXPECT_EQ(config.homePage, u"http://127.0.0.1:8780/"_s);
}

// Only usable values override: connectTimeoutSeconds=3 becomes 3000 ms, while the non-numeric
// totalTimeoutSeconds and the empty headerUserName keep their defaults. The comma in
// supportTelephone survives, so the value is not split. After load alone, quotesPageBase keeps its
// default despite the new service address.
TEST_F(ConfigTest, FileOverridesAndApplyReachesTheBinding)
{
    const QString path = writeConf("[service]\n"
                                   "address=http://10.0.0.5:9000/webservice/service.asmx\n"
                                   "supportTelephone=010-1234,5678\n"
                                   "connectTimeoutSeconds=3\n"
                                   "totalTimeoutSeconds=later\n"
                                   "headerUserName=\n"
                                   "[pages]\n"
                                   "home=http://10.0.0.5:9000/\n");
    Option::Config config;
    ASSERT_TRUE(config.load(path));
    config.apply();
    const ServiceSettings::Values values = ServiceSettings::values();
    EXPECT_EQ(values.defaultAddress, u"http://10.0.0.5:9000/webservice/service.asmx"_s);
    EXPECT_EQ(values.supportTelephone, u"010-1234,5678"_s);
    EXPECT_EQ(values.connectTimeoutMs, 3000);
    // Unusable values keep the defaults.
    EXPECT_EQ(values.totalTimeoutMs, 30000);
    EXPECT_EQ(values.headerUserName, u"vevidera"_s);
    EXPECT_EQ(config.homePage, u"http://10.0.0.5:9000/"_s);
    EXPECT_EQ(config.quotesPageBase, u"http://127.0.0.1:8780/quote/"_s);
}

// The relative path is normalised as well as resolved, so certs/../certs/class-ca.pem becomes the
// config folder plus /certs/class-ca.pem.
TEST_F(ConfigTest, HttpsServiceWithItsOwnAuthority)
{
    // A relative CA file is found beside the configuration, wherever the client was started from.
    const QString path = writeConf("[service]\n"
                                   "address=https://class.test:8443/webservice/service.asmx\n"
                                   "tlsCaFile=certs/../certs/class-ca.pem\n");
    Option::Config config;
    ASSERT_TRUE(config.load(path));
    config.apply();
    const QString folder = QFileInfo(path).absolutePath();
    EXPECT_EQ(ServiceSettings::values().defaultAddress, u"https://class.test:8443/webservice/service.asmx"_s);
    EXPECT_EQ(ServiceSettings::values().tlsCaFile, folder + u"/certs/class-ca.pem"_s);

    // The same file is rewritten, and a new Config reads it so nothing carries over from the first
    // load.
    writeConf("[service]\ntlsCaFile=/etc/simtrader/ca.pem\n");
    Option::Config absolute;
    ASSERT_TRUE(absolute.load(path));
    EXPECT_EQ(absolute.serviceValues().tlsCaFile, u"/etc/simtrader/ca.pem"_s);

    // Without the key the system's trust store is used.
    EXPECT_TRUE(Option::Config{}.serviceValues().tlsCaFile.isEmpty());
}

// loadAll reads the files in the order given and applies each key separately, so specific.conf's
// address replaces general.conf's.
TEST_F(ConfigTest, LaterFilesOverrideEarlierOnesKeyByKey)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString general = dir.filePath(u"general.conf"_s);
    const QString specific = dir.filePath(u"specific.conf"_s);
    for (const auto &[path, text] :
         {std::pair{general, QByteArray("[service]\naddress=http://general.test/s.asmx\ntotalTimeoutSeconds=7\n")},
          std::pair{specific, QByteArray("[service]\naddress=http://specific.test/s.asmx\ntotalTimeoutSeconds=x\n")}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    Option::Config config;
    const QString missing = dir.filePath(u"missing.conf"_s);
    // The result lists only the files actually read, in order; missing.conf drops out without
    // failing the call.
    EXPECT_EQ(config.loadAll({general, missing, specific}), (QStringList{general, specific}));
    EXPECT_EQ(config.serviceAddress, u"http://specific.test/s.asmx"_s);
    // An unusable value in the later file does not undo the earlier one.
    EXPECT_EQ(config.totalTimeoutSeconds, 7);
}

TEST_F(ConfigTest, PagesNoFileSetsFollowTheServiceAddress)
{
    const QString path = writeConf("[service]\naddress=https://class.example:9443/webservice/service.asmx\n"
                                   "[pages]\nvip=http://shop.example/vip\n");
    Option::Config config;
    ASSERT_EQ(config.loadAll({path}).size(), 1);
    EXPECT_EQ(config.registerPage, u"https://class.example:9443/dnt/register.aspx"_s);
    EXPECT_EQ(config.quoteViewPage, u"https://class.example:9443/quote/"_s);
    EXPECT_EQ(config.webSite, u"https://class.example:9443"_s);
    EXPECT_EQ(config.vipPage, u"http://shop.example/vip"_s);

    // A service address that is no absolute web address moves nothing.
    Option::Config odd;
    // pagesFollowService can be called directly; a relative address has no scheme or host to take.
    odd.serviceAddress = u"service.asmx"_s;
    odd.pagesFollowService();
    EXPECT_EQ(odd.homePage, Option::Config{}.homePage);
}

// Each value is rejected and the 10 s default kept: zero and negatives are out of range,
// 99999999999 is too large, and 1e3 is not taken as 1000.
TEST_F(ConfigTest, TimeoutsOutOfRangeAreIgnored)
{
    for (const char *seconds : {"0", "-5", "99999999999", "1e3"}) {
        const QString path = writeConf("[service]\nconnectTimeoutSeconds=" + QByteArray(seconds) + "\n");
        Option::Config config;
        config.load(path);
        EXPECT_EQ(config.connectTimeoutSeconds, 10) << seconds;
    }
}

// A new OperatorInfo takes its current server's URL from the constructor, holds an engaged but
// empty adminGroup and an empty current account, and reports no account selected as -1.
TEST_F(OperatorInfoTest, StartsOnTheMainServerWithEmptyRecords)
{
    const Option::OperatorInfo info(u"http://example.test/service.asmx"_s);
    EXPECT_EQ(info.currentServer.name, u"明沼主站"_s);
    EXPECT_EQ(info.currentServer.url, u"http://example.test/service.asmx"_s);
    ASSERT_TRUE(info.adminGroup.has_value());
    EXPECT_EQ(*info.adminGroup, NS_service::GroupInfo{});
    EXPECT_EQ(info.currentAccount, NS_service::AccountInfo{});
    EXPECT_EQ(info.currentAccountIndex(), -1);
}

// setCurrentServer stores the server and also redirects the binding's defaultAddress. A URL that
// is empty or only blanks makes it return false and change neither.
TEST_F(OperatorInfoTest, ChoosingAServerRedirectsLaterCalls)
{
    Option::OperatorInfo info(u"http://main.test/service.asmx"_s);
    NS_service::ServerInfo backup;
    backup.name = u"备用"_s;
    backup.url = u"http://backup.test/service.asmx"_s;
    EXPECT_TRUE(info.setCurrentServer(backup));
    EXPECT_EQ(info.currentServer, backup);
    EXPECT_EQ(ServiceSettings::values().defaultAddress, u"http://backup.test/service.asmx"_s);

    // A server without an address would send every call nowhere.
    NS_service::ServerInfo broken;
    broken.name = u"坏"_s;
    broken.url = u"  "_s;
    EXPECT_FALSE(info.setCurrentServer(broken));
    EXPECT_FALSE(info.setCurrentServer(NS_service::ServerInfo{}));
    EXPECT_EQ(info.currentServer, backup);
    EXPECT_EQ(ServiceSettings::values().defaultAddress, u"http://backup.test/service.asmx"_s);
}

TEST_F(OperatorInfoTest, AccountIndexStaysInRange)
{
    // setCurrentAccountIndex copies accounts[index] into currentAccount only when 0 <= index <
    // accounts.size(); with two accounts, -1, 2 and 100 are refused and account 22 stays current.
    Option::OperatorInfo info;
    for (quint32 id : {11u, 22u}) {
        NS_service::AccountInfo account;
        account.accountID = id;
        info.accounts.append(account);
    }
    EXPECT_TRUE(info.setCurrentAccountIndex(1));
    EXPECT_EQ(info.currentAccount.accountID, 22u);
    EXPECT_EQ(info.currentAccountIndex(), 1);
    for (int bad : {-1, 2, 100}) {
        EXPECT_FALSE(info.setCurrentAccountIndex(bad)) << bad;
        EXPECT_EQ(info.currentAccount.accountID, 22u);
    }
}

} // namespace
