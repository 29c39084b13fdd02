// Plug-in downloads against a small loopback web server: what counts as a finished file, how often a
// failing address is tried, stopping on request, and the way from a download to an installed library.
#include "IniFile.h"
#include "PluginHost.h"
#include "THttpGetThread.h"

#include <QFile>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Each test gets its own loopback server on a free port, serving three routes from a thread that
// runs between SetUp and TearDown. m_mutex guards the request log, which the server thread writes
// and the test reads. It also guards m_released, which the slow route waits on.
class DownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler records each request's path and User-Agent before answering, so retries and
        // headers can be counted afterwards. The capture group is the key into m_files:
        // "/files/a/b/plugin_v3.zip" looks up "a/b/plugin_v3.zip". An unknown key answers 404,
        // which the download tests treat as a failed attempt.
        m_server.Get("/files/(.*)", [this](const httplib::Request &request, httplib::Response &response) {
            {
                std::lock_guard lock(m_mutex);
                m_paths.push_back(request.path);
                m_agents.push_back(request.get_header_value("User-Agent"));
            }
            const auto found = m_files.find(request.matches[1].str());
            if (found == m_files.end()) {
                response.status = 404;
                return;
            }
            response.set_content(found->second, "application/octet-stream");
        });
        // Announces more than it sends, then drops the connection.
        m_server.Get("/cut/(.*)", [](const httplib::Request &, httplib::Response &response) {
            // The declared length is 100 bytes. On the first call, at offset 0, the provider
            // writes 10 bytes. The next call comes at offset 10 and returns false, which ends the
            // connection 90 bytes short. The client therefore sees a body cut off before its
            // announced length.
            response.set_content_provider(100, "application/octet-stream",
                                          [](size_t offset, size_t, httplib::DataSink &sink) {
                                              if (offset > 0) {
                                                  return false;
                                              }
                                              sink.write("0123456789", 10);
                                              return true;
                                          });
        });
        // Sends a little, then waits until the test lets it go.
        m_server.Get("/slow/(.*)", [this](const httplib::Request &, httplib::Response &response) {
            // The provider writes one byte and sets m_slowStarted so the test knows a transfer is
            // under way. It then blocks this server worker until TearDown sets m_released.
            // Returning false afterwards ends the response.
            response.set_chunked_content_provider("application/octet-stream", [this](size_t, httplib::DataSink &sink) {
                sink.write("x", 1);
                m_slowStarted = true;
                std::unique_lock lock(m_mutex);
                m_release.wait(lock, [this] { return m_released; });
                return false;
            });
        });
        // Binding before listening gives the test a known port before any request. A failed bind
        // returns a non-positive value, which the assertion stops on.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(m_port, 0);
        // listen_after_bind blocks for as long as the server runs, so it needs its own thread.
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() ends only a loop that runs.
        while (!m_server.is_running()) {
            std::this_thread::yield();
        }
    }
    // Order matters here. Slow handlers are released first so their workers can return, then the
    // loop is stopped, and only then is the thread joined.
    void TearDown() override
    {
        {
            // Setting the flag under the same mutex the handler waits with means the wait
            // predicate cannot miss the change between its check and its sleep.
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_release.notify_all();
        m_server.stop();
        m_thread.join();
    }

    QString address(const QString &path) const { return u"http://127.0.0.1:%1%2"_s.arg(m_port).arg(path); }
    // Builds a plug-in answer in which the local names and the addresses are paired by index, and
    // each path becomes a full loopback address. ver 4 lets a test check that the emitted info is
    // the one passed in.
    NS_service::PluginInfo info(const QStringList &files, const QStringList &paths) const
    {
        NS_service::PluginInfo result;
        result.clsd = u"{two}"_s;
        result.ret = true;
        result.ver = 4;
        result.FileNameList = files;
        QStringList addresses;
        for (const QString &path : paths) {
            addresses.append(address(path));
        }
        result.FileNameList_download = addresses;
        return result;
    }
    QByteArray readFile(const QString &name) const
    {
        QFile file(m_dir.filePath(name));
        // "<missing>" lets a file that is absent compare unequal to any expected content,
        // including empty content.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Counts exact path matches, retries included, under the lock because the server thread
    // appends to m_paths.
    int requestsFor(const std::string &path)
    {
        std::lock_guard lock(m_mutex);
        return int(std::count(m_paths.begin(), m_paths.end(), path));
    }

    QTemporaryDir m_dir;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::map<std::string, std::string> m_files;
    std::mutex m_mutex;
    std::condition_variable m_release;
    bool m_released = false;
    // Atomic because it is set on a server thread and polled by the test thread without the mutex.
    std::atomic_bool m_slowStarted = false;
    std::vector<std::string> m_paths;
    std::vector<std::string> m_agents;
};

// Both files must arrive before downloaded is emitted, and it is emitted once. Each file is saved
// under the last part of its address, plugin_v3.zip, not under a/b/ or the listed name x.so. Both
// requests carry the same fixed User-Agent.
TEST_F(DownloadTest, EveryFileArrivedReportsOnceUnderItsLastAddressPart)
{
    m_files["a/b/plugin_v3.zip"] = "library bytes";
    m_files["data.z"] = std::string(5000, 'd');
    THttpGetThread thread(info({u"x.so"_s, u"x.dat"_s}, {u"/files/a/b/plugin_v3.zip"_s, u"/files/data.z"_s}),
                          m_dir.path());
    QSignalSpy done(&thread, &THttpGetThread::downloaded);
    thread.start();
    thread.wait();

    ASSERT_EQ(done.size(), 1);
    EXPECT_EQ(done.at(0).at(0).value<NS_service::PluginInfo>().ver, 4);
    EXPECT_EQ(readFile(u"plugin_v3.zip"_s), QByteArray("library bytes"));
    EXPECT_EQ(readFile(u"data.z"_s), QByteArray(5000, 'd'));
    // The lock is held while reading m_agents, which the server thread writes.
    std::lock_guard lock(m_mutex);
    ASSERT_EQ(m_agents.size(), 2u);
    EXPECT_EQ(m_agents.front(), "ZeviDA/1.0");
}

// one.z succeeds on its first request. two.z answers 404 and is requested 5 times in all. After
// that, no signal is emitted.
TEST_F(DownloadTest, FailingAddressIsTriedFiveTimesAndNothingIsReported)
{
    m_files["one.z"] = "first";
    THttpGetThread thread(info({u"one.so"_s, u"two.so"_s}, {u"/files/one.z"_s, u"/files/two.z"_s}), m_dir.path());
    QSignalSpy done(&thread, &THttpGetThread::downloaded);
    thread.start();
    thread.wait();

    EXPECT_EQ(done.size(), 0);
    EXPECT_EQ(requestsFor("/files/one.z"), 1);
    EXPECT_EQ(requestsFor("/files/two.z"), 5);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"two.z"_s))); // a 404 page is not saved
}

// A file already at the destination must keep its content when a new body arrives cut off.
TEST_F(DownloadTest, CutOffBodyLeavesTheEarlierFileAlone)
{
    QFile earlier(m_dir.filePath(u"part.z"_s));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("complete earlier download");
    earlier.close();
    THttpGetThread thread(info({u"part.so"_s}, {u"/cut/part.z"_s}), m_dir.path());
    QSignalSpy done(&thread, &THttpGetThread::downloaded);
    thread.start();
    thread.wait();

    EXPECT_EQ(done.size(), 0);
    EXPECT_EQ(readFile(u"part.z"_s), QByteArray("complete earlier download"));
}

// isDownloadable rejects these answers by inspection alone, before any transfer. The last check is
// the accepted baseline that the rejected cases differ from.
TEST_F(DownloadTest, AnswersThatCannotBeTrustedAreNotFetched)
{
    const NS_service::PluginInfo cases[] = {
        info({u"a.so"_s, u"b.so"_s}, {u"/files/a.z"_s}), // unequal lists
        info({u"../a.so"_s}, {u"/files/a.z"_s}),         // destination outside the folder
        info({u"a.so"_s}, {u"/files/gp.ini"_s}),         // would overwrite the settings
        info({u"simtrader"_s}, {u"/files/a.z"_s}),       // would overwrite the client
        info({}, {}),                                    // nothing to fetch
    };
    for (const NS_service::PluginInfo &answer : cases) {
        EXPECT_FALSE(THttpGetThread::isDownloadable(answer));
    }
    NS_service::PluginInfo local = info({u"a.so"_s}, {u"/files/a.z"_s});
    // This answer matches the accepted baseline except for the file: scheme, so its rejection
    // rests on the scheme alone.
    local.FileNameList_download = QStringList{u"file:///etc/a.z"_s};
    EXPECT_FALSE(THttpGetThread::isDownloadable(local));
    EXPECT_TRUE(THttpGetThread::isDownloadable(info({u"a.so"_s}, {u"/files/a.z"_s})));
}

TEST_F(DownloadTest, AbortEndsATransferUnderWay)
{
    THttpGetThread thread(info({u"slow.so"_s}, {u"/slow/slow.z"_s}), m_dir.path());
    QSignalSpy done(&thread, &THttpGetThread::downloaded);
    thread.start();
    // The test polls with event processing for up to 20 s until the first byte has been sent. This
    // way abort() meets a transfer in progress, not one that has not yet begun.
    QTRY_VERIFY_WITH_TIMEOUT(m_slowStarted.load(), 20000);
    thread.abort();
    thread.wait(); // returns although the server still holds the connection

    EXPECT_EQ(done.size(), 0);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"slow.z"_s)));
}

TEST_F(DownloadTest, DownloadIsRecordedOnTheWindowThreadAndInstalledAtTheNextStart)
{
    // qCompress prefixes a 4-byte length; mid(4) strips it, leaving the bare zlib stream the
    // installer expects.
    m_files["sample.so.z"] = qCompress(QByteArray("new library")).mid(4).toStdString();
    QWidget window;
    auto *side = new QListWidget(&window);
    PluginHost::Service service;
    service.list = [] {
        NS_service::PluginList list;
        list.ret = true;
        list.lst = QStringList{u"sample.so"_s};
        list.CLSDlst = QStringList{u"{sample}"_s};
        return std::optional(list);
    };
    service.info = [this](const QString &) { return std::optional(info({u"sample.so"_s}, {u"/files/sample.so.z"_s})); };
    const QString ini = m_dir.filePath(u"gp.ini"_s);
    PluginHost host({&window, &window, nullptr, side}, m_dir.path(), ini, service);
    QThread *recordedOn = nullptr;
    // With host as the context object, an emission from the download thread is queued to host's
    // thread. recordedOn captures where the slot actually ran.
    QObject::connect(&host, &PluginHost::downloadFinished, &host, [&](const NS_service::PluginInfo &done) {
        recordedOn = QThread::currentThread();
        host.recordDownload(done);
    });
    host.load();
    QTRY_VERIFY_WITH_TIMEOUT(recordedOn != nullptr, 20000);
    EXPECT_EQ(recordedOn, window.thread());

    Option::IniFile file(ini);
    file.load();
    // One pending entry: filezip00 holds the name the download was saved under, and file00 holds
    // the name to install it as.
    EXPECT_EQ(file.value(u"PluginUpgrade"_s, u"num"_s), u"1"_s);
    EXPECT_EQ(file.value(u"PluginUpgrade"_s, u"filezip00"_s), u"sample.so.z"_s);
    EXPECT_EQ(file.value(u"PluginUpgrade"_s, u"file00"_s), u"sample.so"_s);

    // Runs the installation step a later start would run. It inflates sample.so.z into sample.so
    // and deletes the compressed file.
    host.installPending();
    EXPECT_EQ(readFile(u"sample.so"_s), QByteArray("new library"));
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"sample.so.z"_s)));
}

} // namespace
