// A class of students on one simserver: each student has a client session (login, heartbeats, holdings and
// order lists, quotes, buys, with think times) and a quotes viewer polling the market overview every 3 s, and
// 300 more connections sit idle. The service runs as its own process so that its CPU use can be read.
// Prints throughput, latency percentiles per kind of call and the service's CPU use; asserts nothing.
//   bench_class [students=60] [seconds=60] [idle=300] [service log file]
#include "ServerOptions.h"
#include "ServiceSoap.h"
#include "SimServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace NS_service;
using namespace Qt::StringLiterals;
using Clock = std::chrono::steady_clock;

namespace {

/// Durations of every call, by kind, and the failures.
class Latencies
{
public:
    /// Calls that start before `from` (the logins' rush) are left out, except the logins themselves.
    explicit Latencies(Clock::time_point from) : m_from(from) {}

    // Drops calls started before m_from unless they are logins, and does so before taking the
    // lock. Every kept call adds one duration to its kind, and a failed call also raises that
    // kind's failure count, so the failures shown are always part of the count.
    void add(const std::string &kind, Clock::time_point started, double ms, bool ok)
    {
        if (started < m_from && kind != "login") {
            return;
        }
        std::lock_guard lock(m_mutex);
        m_samples[kind].push_back(ms);
        if (!ok) {
            ++m_failures[kind];
        }
    }

    // Prints one row per kind in the map's alphabetical order, then a total line. Each rate
    // divides a count by the seconds passed in, so callers pass the length of the measured window,
    // not of the whole run.
    void print(double seconds) const
    {
        std::lock_guard lock(m_mutex);
        size_t total = 0;
        double slowest = 0;
        std::printf("%-22s %7s %7s %8s %8s %8s %8s %6s\n", "call", "count", "per s", "p50 ms", "p95 ms", "p99 ms",
                    "max ms", "failed");
        // Binding by value copies each sample list, so sorting it leaves the stored data untouched
        // and the method can stay const. Each list has at least one entry, because add creates it
        // with a push.
        for (auto [kind, samples] : m_samples) {
            std::sort(samples.begin(), samples.end());
            const auto at = [&samples](double q) {
                // Picks the sample at floor(q × count), capped at the last one. With 200 samples
                // p95 is index 190 and p99 is index 198; with one sample every percentile is that
                // sample.
                return samples[std::min(samples.size() - 1, size_t(q * samples.size()))];
            };
            // A kind that never failed has no entry in m_failures and prints 0.
            const auto failed = m_failures.find(kind);
            std::printf("%-22s %7zu %7.1f %8.1f %8.1f %8.1f %8.1f %6d\n", kind.c_str(), samples.size(),
                        double(samples.size()) / seconds, at(0.50), at(0.95), at(0.99), samples.back(),
                        failed == m_failures.end() ? 0 : failed->second);
            total += samples.size();
            slowest = std::max(slowest, samples.back());
        }
        std::printf("all calls: %.1f per s, slowest %.1f ms (aim: quote p95 under 50 ms, nothing over 1000 ms)\n",
                    double(total) / seconds, slowest);
    }

private:
    Clock::time_point m_from;
    // Mutable so that print, a const method, can lock it; add is called from every client and
    // viewer thread at once.
    mutable std::mutex m_mutex;
    std::map<std::string, std::vector<double>> m_samples;
    std::map<std::string, int> m_failures;
};

// Times one call and records it under kind. The callable returns whether it worked, and a thrown
// exception counts as a failure, timed up to the throw.
template <typename Call> void timed(Latencies &latencies, const std::string &kind, Call call)
{
    const auto started = Clock::now();
    bool ok = true;
    try {
        ok = call();
    } catch (...) {
        ok = false;
    }
    // The start time, not the end, decides whether the call falls in the measured window.
    latencies.add(kind, started, std::chrono::duration<double, std::milli>(Clock::now() - started).count(), ok);
}

// Binds a socket to port 0 on loopback so the kernel picks a free port, reads that port back and
// closes the socket, leaving the port free for the service to be started on.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Returns a connected socket, which the caller must close, or -1 when nothing accepts on the port
// yet.
int connectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

/// The service's user and system CPU time so far, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray text = stat.readAll();
    // The fields after the command's closing parenthesis; utime and stime are the 12th and 13th of them.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // A file that cannot be read and a line too short to hold both fields both yield 0.
    if (fields.size() < 13) {
        return 0;
    }
    // The times are in clock ticks; dividing by ticks per second gives seconds, so 1500 ticks at
    // 100 per second is 15 s.
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Students are at least 1, the measured seconds at least 5 and the idle connections at least
    // 0, whatever the arguments say.
    const int students = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    const int seconds = argc > 2 ? std::max(5, atoi(argv[2])) : 60;
    const int idleCount = argc > 3 ? std::max(0, atoi(argv[3])) : 300;

    QTemporaryDir dir;
    sim::ServerOptions options;
    options.databasePath = dir.filePath(u"class.db"_s);
    options.dataDir = QStringLiteral(SIMTRADER_SOURCE_DIR "/data");
    std::printf("registering %d students...\n", students);
    // Names are padded to two digits, student00 to student59 by default. The width is a minimum,
    // so student100 and later have three digits. The client threads rebuild the same names and
    // must match them.
    for (int i = 0; i < students; ++i) {
        sim::SimServer::createUser(options, u"student%1"_s.arg(i, 2, 10, QLatin1Char('0')), u"pw1234"_s, false);
    }

    const int port = freePort();
    QProcess server;
    // The service's request log (one line per request, with the time its handler took) when asked for.
    server.setStandardErrorFile(argc > 4 ? QString::fromLocal8Bit(argv[4]) : QProcess::nullDevice());
    server.setStandardOutputFile(QProcess::nullDevice());
    server.start(QStringLiteral(SIMSERVER_PROGRAM),
                 {u"--db"_s, options.databasePath, u"--listen"_s, u"127.0.0.1:%1"_s.arg(port), u"--clock"_s,
                  u"always-open"_s, u"--data"_s, options.dataDir, u"--web"_s,
                  QStringLiteral(SIMTRADER_SOURCE_DIR "/web")});
    if (!server.waitForStarted()) {
        std::fprintf(stderr, "simserver did not start\n");
        return 1;
    }
    const auto readyBy = Clock::now() + std::chrono::seconds(60);
    // Polls every 50 ms until a connection succeeds, giving up after 60 s. The sleep sits in the
    // loop's increment, so it also runs once after the successful connect, before the condition
    // ends the loop.
    for (int fd = -1; fd < 0; std::this_thread::sleep_for(std::chrono::milliseconds(50))) {
        fd = connectTo(port);
        if (fd >= 0) {
            ::close(fd);
        } else if (Clock::now() > readyBy) {
            std::fprintf(stderr, "simserver does not listen\n");
            return 1;
        }
    }
    const QString url = u"http://127.0.0.1:%1/webservice/service.asmx"_s.arg(port);

    // Latencies drops calls started in the first 10 s, except logins, so the measured window runs
    // from measuredFrom to until and lasts exactly the given seconds.
    const auto measuredFrom = Clock::now() + std::chrono::seconds(10); // after the logins
    const auto until = measuredFrom + std::chrono::seconds(seconds);
    Latencies latencies(measuredFrom);
    std::atomic<bool> running = true;
    std::vector<std::thread> threads;

    // Idle connections: the service drops them after its keep-alive time-out; they are opened again, so the
    // number held open stays near the target all along.
    threads.emplace_back([&] {
        std::vector<int> idle;
        while (running) {
            for (auto it = idle.begin(); it != idle.end();) {
                pollfd check{*it, POLLIN, 0};
                // A readable idle socket means the service has closed it or sent something. With a
                // timeout of 0, poll only checks and never waits.
                if (::poll(&check, 1, 0) > 0) {
                    ::close(*it);
                    it = idle.erase(it);
                } else {
                    ++it;
                }
            }
            // Tops the set back up to idleCount. A failed connect stops refilling until the next
            // round, 200 ms later.
            while (int(idle.size()) < idleCount) {
                const int fd = connectTo(port);
                if (fd < 0) {
                    break;
                }
                idle.push_back(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        // Runs once running is false, after the measured window, and closes what is still open.
        for (const int fd : idle) {
            ::close(fd);
        }
    });

    const QStringList codes{u"600000"_s, u"600036"_s, u"000001"_s, u"600519"_s, u"000858"_s};
    for (int s = 0; s < students; ++s) {
        // The client: logs in, then heartbeats, looks at lists and quotes, and now and then buys.
        threads.emplace_back([&, s] {
            // A fixed seed per student makes each run repeat the same sequence of stocks, choices
            // and waits.
            std::mt19937 random(unsigned(s) * 7919u + 1u);
            const QString name = u"student%1"_s.arg(s, 2, 10, QLatin1Char('0'));
            auto service = GetServiceSoap(name, url);
            QString account;
            timed(latencies, "login", [&] {
                const auto login = service->checkLoginNew201003(name, u"pw1234"_s);
                if (!login || !login->acountList || login->acountList->isEmpty()) {
                    return false;
                }
                // A failed login leaves account empty; the loop below still runs and sends that
                // empty account.
                account = QString::number(login->acountList->at(0).accountID);
                return true;
            });
            // Spreads the first calls over 0 to 4999 ms; most of them fall before measuredFrom and
            // are not kept.
            std::this_thread::sleep_for(std::chrono::milliseconds(random() % 5000));
            auto nextHeart = Clock::now();
            while (running && Clock::now() < until) {
                if (Clock::now() >= nextHeart) {
                    timed(latencies, "SendHeart200907", [&] { return bool(service->SendHeart200907(name)); });
                    // Advancing from the planned time rather than from now keeps heartbeats 30 s
                    // apart on average, even when a think time overshoots them.
                    nextHeart += std::chrono::seconds(30);
                }
                const QString code = codes[int(random() % codes.size())];
                timed(latencies, "getHangQing_v3 (quote)", [&] { return bool(service->getHangQing_v3(code)); });
                // Draws 0 to 3: a buy for 0, the holdings list for 1, and the orders list for 2
                // and 3, so half the calls that follow a quote are order lists.
                switch (random() % 4) {
                case 0:
                    timed(latencies, "DOBuyNow_vip (buy)", [&] {
                        service->DOBuyNow_vip(code, QString(), QString(), u"100"_s, account, name, u"0"_s,
                                              u"实时买入"_s, u"0"_s, u"0"_s);
                        // Only an exception marks these three kinds as failed; the answer itself
                        // is not checked.
                        return true;
                    });
                    break;
                case 1:
                    timed(latencies, "holdings list", [&] {
                        service->ChiGu_getChiGuInfoLst_forSell(account);
                        return true;
                    });
                    break;
                default:
                    timed(latencies, "orders list", [&] {
                        service->MaiDan_getlist(account);
                        return true;
                    });
                    break;
                }
                // Think time: a student reads and types between calls.
                std::this_thread::sleep_for(std::chrono::milliseconds(2000 + random() % 4000));
            }
        });
        // The viewer: polls the market overview every 3 s on a kept-alive connection.
        threads.emplace_back([&, s] {
            // Each viewer owns its client, so its kept-alive connection is not shared between
            // threads.
            httplib::Client viewer("127.0.0.1", port);
            viewer.set_keep_alive(true);
            viewer.set_read_timeout(30, 0);
            // Staggers the viewers 50 ms apart within one 3 s period: student 0 starts at once,
            // student 59 after 2950 ms, and student 60 again at 0.
            std::this_thread::sleep_for(std::chrono::milliseconds(50 * s % 3000));
            while (running && Clock::now() < until) {
                timed(latencies, "/quote/api/overview", [&] {
                    const auto answer = viewer.Get("/quote/api/overview");
                    // Counts as failed when there is no answer (the connection failed, or timed
                    // out after 30 s) or when the status is anything but 200.
                    return answer && answer->status == 200;
                });
                std::this_thread::sleep_for(std::chrono::seconds(3));
            }
        });
    }

    std::this_thread::sleep_until(measuredFrom);
    // CPU is read at both ends of the window, so start-up and the logins are left out.
    const double cpuBefore = cpuSeconds(server.processId());
    std::this_thread::sleep_until(until);
    const double cpuUsed = cpuSeconds(server.processId()) - cpuBefore;
    // Client and viewer threads also stop at until on their own; this flag is what stops the idle
    // thread, which has no end time. Joining waits out each thread's current sleep, up to about 6
    // s for a client.
    running = false;
    for (auto &thread : threads) {
        thread.join();
    }
    server.terminate();
    server.waitForFinished(20000);

    std::printf("%d students (client and viewer each), %d idle connections, %d s measured on %u cores\n", students,
                idleCount, seconds, std::thread::hardware_concurrency());
    latencies.print(double(seconds));
    QFile load(u"/proc/loadavg"_s);
    if (load.open(QIODevice::ReadOnly)) {
        // The file's line already ends in a newline, so the format adds none.
        std::printf("machine load average (other programs included): %s", load.readAll().constData());
    }
    // Average cores busy is CPU seconds over wall seconds. For example, 30 s of CPU in a 60 s
    // window is 0.5 cores, which is 6.25% of an 8-core machine.
    std::printf("simserver CPU: %.2f cores busy on average (%.0f%% of the machine; aim: under 50%%)\n",
                cpuUsed / seconds, 100.0 * cpuUsed / seconds / std::max(1u, std::thread::hardware_concurrency()));
    return 0;
}
