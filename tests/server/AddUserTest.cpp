// `simserver adduser` as a teacher runs it: the password from standard input when it is not on the command
// line, the registration rules, and a database file that only its owner can read.
#include "Database.h"
#include "Market.h"
#include "MarketClock.h"
#include "Universe.h"
#include "UserRegistry.h"
#include "World.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

const QString program = QStringLiteral(SIMTRADER_BIN_DIR "/simserver");

struct Outcome
{
    int exitCode = -1;
    QString errors;
};

Outcome addUser(const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.start(program, QStringList{u"adduser"_s} + arguments);
    if (!process.waitForStarted()) {
        return {};
    }
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

bool passwordIs(const QString &db, const QString &name, const QString &password)
{
    const std::unique_ptr<sim::Database> database = sim::Database::openSqlite(db);
    const sim::Universe noStocks;
    sim::Market market(noStocks, 1);
    sim::MarketClock clock;
    sim::World world{*database, market, clock, sim::PasswordHasher(sim::PasswordHasher::Strength::Minimal),
                     sim::ServerConfig{}};
    return sim::UserRegistry::verify(world, name, password).has_value();
}

unsigned modeOf(const QString &path)
{
    struct stat status = {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777 : 0;
}

/// A umask that would leave new files readable by everyone, so the modes below are the program's doing.
class OpenUmask : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = ::umask(022); }
    void TearDown() override { ::umask(m_saved); }

    QTemporaryDir m_dir;
    mode_t m_saved = 0;
};

TEST_F(OpenUmask, AddUserReadsThePasswordFromInputAndKeepsTheFilePrivate)
{
    const QString db = m_dir.filePath(u"sim.db"_s);
    // One line; a line ending from another system is not part of the password.
    const Outcome made = addUser({u"alice"_s, u"--db"_s, db}, "s3cret pass\r\nignored\n");
    ASSERT_EQ(made.exitCode, 0) << made.errors.toStdString();
    EXPECT_TRUE(passwordIs(db, u"alice"_s, u"s3cret pass"_s));
    EXPECT_EQ(modeOf(db), 0600u);

    const Outcome lastLine = addUser({u"bob"_s, u"--db"_s, db}, "bobpass1");
    ASSERT_EQ(lastLine.exitCode, 0) << lastLine.errors.toStdString();
    EXPECT_TRUE(passwordIs(db, u"bob"_s, u"bobpass1"_s));
}

TEST_F(OpenUmask, AddUserRefusesShortPasswordsAndFormulaNames)
{
    const QString db = m_dir.filePath(u"sim.db"_s);
    const struct
    {
        QStringList arguments;
        QByteArray input;
        QString message;
    } cases[] = {
        {{u"carol"_s}, "abcde\n", u"密码至少需要6个字符"_s},
        {{u"carol"_s, u"abcde"_s}, {}, u"密码至少需要6个字符"_s},
        {{u"carol"_s}, "", u"no password given"_s},
        {{u"carol"_s}, "\n", u"密码至少需要6个字符"_s},
        {{u"=HYPERLINK(1)"_s, u"abcdef"_s}, {}, u"用户名不能以"_s},
    };
    for (const auto &c : cases) {
        const Outcome refused = addUser(c.arguments + QStringList{u"--db"_s, db}, c.input);
        EXPECT_EQ(refused.exitCode, 1) << c.input.toStdString();
        EXPECT_TRUE(refused.errors.contains(c.message)) << refused.errors.toStdString();
    }
    // Refused before the database was made.
    EXPECT_FALSE(QFile::exists(db));
}

TEST_F(OpenUmask, DatabaseFilesAreOwnerOnly)
{
    const QString db = m_dir.filePath(u"sim.db"_s);
    {
        const std::unique_ptr<sim::Database> database = sim::Database::openSqlite(db);
        database->write([](sim::Transaction &tx) { tx.exec("CREATE TABLE t (x INTEGER)"); });
        for (const QString &file : QStringList{db, db + u"-wal"_s, db + u"-shm"_s}) {
            ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
            EXPECT_EQ(modeOf(file), 0600u) << file.toStdString();
        }
    }
    // A file an older version left readable by others is narrowed when opened.
    ::chmod(QFile::encodeName(db).constData(), 0644);
    const std::unique_ptr<sim::Database> database = sim::Database::openSqlite(db);
    database->write([](sim::Transaction &tx) { tx.exec("INSERT INTO t VALUES (1)"); });
    EXPECT_EQ(modeOf(db), 0600u);
    EXPECT_EQ(modeOf(db + u"-wal"_s), 0600u);
}

} // namespace
