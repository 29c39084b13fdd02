// The service's plug-in list, answered from its plug-in folder, and a client download of a listed library
// from the in-process service through to its installation.
#include "HttpRequest.h"
#include "HttpResponse.h"
#include "PluginFiles.h"
#include "PluginUpgradeList.h"
#include "ServiceSoap.h"
#include "SimServerFixture.h"
#include "THttpGetThread.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The QFile closes when the function returns, so the bytes are on disk before the server reads
// them.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class ServicePluginsTest : public ::testing::Test
{
protected:
    // Only [x] is valid: [outside] climbs out of the folder with ../, and [gone] names a file that
    // does not exist.
    void SetUp() override
    {
        writeFile(m_offered.filePath(u"libx.so"_s), "library bytes");
        writeFile(m_offered.filePath(u"plugins.ini"_s), "[x]\nlibrary=libx.so\nclsd={x}\nversion=7\n"
                                                        "[outside]\nlibrary=../libx.so\nclsd={outside}\nversion=1\n"
                                                        "[gone]\nlibrary=gone.so\nclsd={gone}\nversion=1\n");
        m_server.world().config.pluginDir = m_offered.path();
        m_server.addUser(u"demo"_s, u"demo123"_s);
    }

    // Each call logs in as demo with a fresh service client against the in-process server.
    std::unique_ptr<NS_service::ServiceSoap> service() { return NS_service::GetServiceSoap(u"demo"_s, m_server.url()); }

    SimServerFixture m_server;
    QTemporaryDir m_offered;
    QTemporaryDir m_client;
};

TEST_F(ServicePluginsTest, ListsOnlyPlainNamesPresentInTheFolder)
{
    const auto list = service()->get_pluginList_zy(u"bz"_s);
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->ret);
    EXPECT_EQ(list->lst, QStringList{u"libx.so"_s});
    EXPECT_EQ(list->CLSDlst, QStringList{u"{x}"_s});

    EXPECT_FALSE(service()->get_pluginInfo_zy(u"{outside}"_s, u"bz"_s)->ret);
    EXPECT_FALSE(service()->get_pluginInfo_zy(u"{gone}"_s, u"bz"_s)->ret);
}

TEST_F(ServicePluginsTest, ListedLibraryIsDownloadedAndInstalled)
{
    const auto info = service()->get_pluginInfo_zy(u"{x}"_s, u"bz"_s);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->ret);
    EXPECT_EQ(info->ver, 7);
    EXPECT_EQ(info->FileNameList, QStringList{u"libx.so"_s});
    // The download address is the server base, then /plugins/, then the library name with .z
    // added.
    EXPECT_EQ(info->FileNameList_download, QStringList{m_server.base() + u"/plugins/libx.so.z"_s});

    // start() followed by wait() blocks until the download thread ends, so the spy's count is
    // final.
    THttpGetThread thread(*info, m_client.path());
    QSignalSpy done(&thread, &THttpGetThread::downloaded);
    thread.start();
    thread.wait();
    ASSERT_EQ(done.size(), 1);

    const QString ini = m_client.filePath(u"gp.ini"_s);
    // The pending list is kept in the client's gp.ini. append records the downloaded plug-in, and
    // install puts the library under its listed name in the client folder.
    PluginUpgradeList pending(ini, m_client.path());
    ASSERT_TRUE(pending.append(*info));
    EXPECT_TRUE(pending.install());
    QFile installed(m_client.filePath(u"libx.so"_s));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    EXPECT_EQ(installed.readAll(), QByteArray("library bytes"));
}

// Three requests must not be served: plugins.ini, which is not a listed library; libx.so, which
// lacks the .z suffix; and gone.so.z, which is listed but has no file. Each must end without a
// downloaded signal.
TEST_F(ServicePluginsTest, UnlistedDownloadsAreNotServed)
{
    NS_service::PluginInfo info;
    info.ret = true;
    info.FileNameList = QStringList{u"plugins.so"_s};
    for (const QString &name : {u"plugins.ini"_s, u"libx.so"_s, u"gone.so.z"_s}) {
        info.FileNameList_download = QStringList{m_server.base() + u"/plugins/"_s + name};
        THttpGetThread thread(info, m_client.path());
        QSignalSpy done(&thread, &THttpGetThread::downloaded);
        thread.start();
        thread.wait();
        EXPECT_EQ(done.size(), 0) << name.toStdString();
    }
}

TEST_F(ServicePluginsTest, AServedLibraryFollowsItsFileAndTheList)
{
    // Served bytes are kept between requests: a new library or a list without it must show at once.
    sim::PluginFiles files(m_server.world());
    const auto body = [&files] {
        sim::HttpRequest request;
        request.method = u"GET"_s;
        request.path = u"/plugins/libx.so.z"_s;
        sim::HttpResponse response;
        EXPECT_TRUE(files.handle(request, response));
        return response.status == 200 ? QByteArray::fromStdString(response.body) : QByteArray();
    };
    // qCompress puts a 4-byte length before the zlib stream; mid(4) drops it, leaving the bare
    // stream the server sends.
    const auto zlib = [](const QByteArray &bytes) { return qCompress(bytes, 9).mid(4); };
    EXPECT_EQ(body(), zlib("library bytes"));
    EXPECT_EQ(body(), zlib("library bytes"));
    // Rewriting the file must change the served bytes even though an earlier request was already
    // answered.
    writeFile(m_offered.filePath(u"libx.so"_s), "a newer library");
    EXPECT_EQ(body(), zlib("a newer library"));
    // handle still claims the request, but with libx.so no longer in the list the status is not
    // 200, so body() returns empty.
    writeFile(m_offered.filePath(u"plugins.ini"_s), "[y]\nlibrary=liby.so\nclsd={y}\nversion=1\n");
    EXPECT_TRUE(body().isEmpty());
}

} // namespace
