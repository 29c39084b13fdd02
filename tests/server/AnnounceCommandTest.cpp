// The announcement commands of the simserver program, run beside a serving simserver on the same database:
// what they store is what the clients' announcement call returns, and bad input stores nothing.
#include "ServiceSoap.h"
#include "SimServerFixture.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString program = QStringLiteral(SIMTRADER_BIN_DIR "/simserver");

struct Outcome
{
    int exitCode = -1;
    QString output;
};

class AnnounceCommandTest : public ::testing::Test
{
protected:
    // The announcements are asked for by a logged-in client.
    void SetUp() override { server.addUser(u"demo"_s, u"demo123"_s); }

    // Pointing the command at the fixture's database makes it act on the same file the running
    // server serves. A crash gives exit code -1, which matches none of the expected codes.
    Outcome simserver(QStringList arguments)
    {
        arguments << u"--db"_s << server.world().db.path();
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(30000)) << arguments.join(u' ').toStdString();
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput())};
    }

    // A failed call gives a default-constructed value, so the checks report a mismatch instead of
    // throwing.
    NS_service::Gong_Gao served()
    {
        return NS_service::GetServiceSoap(u"demo"_s, server.url())->getGongGao().value_or(NS_service::Gong_Gao{});
    }

    SimServerFixture server;
};

TEST_F(AnnounceCommandTest, AddedListedAndRemovedWhileServing)
{
    EXPECT_EQ(served().count, 0);

    const Outcome first = simserver({u"announce"_s, u"周五  收盘后\n系统维护"_s});
    ASSERT_EQ(first.exitCode, 0);
    EXPECT_EQ(first.output, u"announcement 1 added\n"_s);
    ASSERT_EQ(simserver({u"announce"_s, u"新手教程"_s, u"--url"_s, u"https://example.org/guide"_s}).exitCode, 0);

    // The newline and the double blank would break the single ticker line.
    NS_service::Gong_Gao notices = served();
    EXPECT_EQ(notices.count, 2);
    EXPECT_EQ(notices.lines, QStringList({u"周五 收盘后 系统维护"_s, u"新手教程"_s}));
    EXPECT_EQ(notices.urls, QStringList({QString(), u"https://example.org/guide"_s}));

    // Each line holds tab-separated fields: the id first, then the text, then the url. A trailing
    // tab means the url is empty.
    const QStringList listed = simserver({u"announcements"_s}).output.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed[0].startsWith(u"1\t"_s) && listed[0].endsWith(u"\t周五 收盘后 系统维护\t"_s))
        << listed[0].toStdString();
    EXPECT_TRUE(listed[1].startsWith(u"2\t"_s) && listed[1].endsWith(u"\t新手教程\thttps://example.org/guide"_s))
        << listed[1].toStdString();

    EXPECT_EQ(simserver({u"unannounce"_s, u"1"_s}).exitCode, 0);
    notices = served();
    EXPECT_EQ(notices.count, 1);
    EXPECT_EQ(notices.lines, QStringList({u"新手教程"_s}));
    // Removing an id that is already gone exits with 1, the same as rejected content.
    EXPECT_EQ(simserver({u"unannounce"_s, u"1"_s}).exitCode, 1);
}

TEST_F(AnnounceCommandTest, BadInputStoresNothing)
{
    struct Case
    {
        QStringList arguments;
        int exitCode;
    };
    const Case cases[] = {
        {{u"announce"_s, u" \t\n "_s}, 1},
        {{u"announce"_s, QString(201, u'字')}, 1},
        {{u"announce"_s, u"x"_s, u"--url"_s, u"javascript:alert(1)"_s}, 1},
        {{u"announce"_s, u"x"_s, u"--url"_s, u"file:///etc/passwd"_s}, 1},
        {{u"announce"_s, u"x"_s, u"--url"_s, u"/relative/page"_s}, 1},
        {{u"announce"_s}, 64},
        {{u"announce"_s, u"a"_s, u"b"_s}, 64},
        {{u"announce"_s, u"x"_s, u"--vip"_s}, 64},
        {{u"announce"_s, u"x"_s, u"--listen"_s, u"127.0.0.1:1"_s}, 64},
        {{u"announcements"_s, u"--url"_s, u"https://example.org/"_s}, 64},
        {{u"unannounce"_s, u"abc"_s}, 64},
        {{u"unannounce"_s, u"0"_s}, 64},
        {{u"--url"_s, u"https://example.org/"_s}, 64},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(simserver(c.arguments).exitCode, c.exitCode) << c.arguments.join(u' ').toStdString();
    }
    // None of the cases stored anything the clients can see.
    EXPECT_EQ(served().count, 0);
    EXPECT_EQ(simserver({u"announce"_s, QString(200, u'字')}).exitCode, 0);
}

} // namespace
