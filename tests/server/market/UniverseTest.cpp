/*
 * Checks that the stock universe loader reads a CSV of code, name, exchange, board and last close
 * into Stock records kept in file order, finds them by code and counts the lines it drops. The
 * tests cover the shipped data file, a hand-written file that mixes good and malformed rows, files
 * with nothing usable (which give an empty universe and an error text), columns in any order, the
 * 5% band picked from the name's prefix, and where the data directory is looked for. Each
 * file-based test writes into a temporary directory of its own, so the loader sees only that
 * content.
 */
#include "Universe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace Qt::StringLiterals;
using sim::Stock;
using sim::Universe;

namespace {

QString shippedFile()
{
    // The path is built by pasting the SIMTRADER_SOURCE_DIR string macro in front of the relative
    // path, so it is fixed when the test is compiled.
    return QStringLiteral(SIMTRADER_SOURCE_DIR "/data/stocks.csv");
}

// Writes the bytes to stocks.csv in the given directory, replacing what a previous call wrote, and
// returns the path; a failed open is recorded as a non-fatal failure and the path is still
// returned.
QString writeFile(const QTemporaryDir &dir, const QByteArray &content)
{
    const QString path = dir.filePath(u"stocks.csv"_s);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    return path;
}

} // namespace

TEST(Universe, LoadsTheShippedFile)
{
    QString error;
    const Universe universe = Universe::load(shippedFile(), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // These counts pin the shipped file's contents: a change to the data file must update them
    // together with the per-exchange totals below, whose sum 2306 + 2883 + 294 is 5483.
    EXPECT_EQ(universe.size(), 5483);
    EXPECT_EQ(universe.skippedLines(), 0);

    const Stock *pingAn = universe.find(u"000001"_s);
    ASSERT_TRUE(pingAn);
    // Closes are held in fen, so 1091 stands for 10.91 yuan.
    EXPECT_EQ(*pingAn, (Stock{u"000001"_s, u"平安银行"_s, u"SZ"_s, u"main"_s, 1091}));
    ASSERT_TRUE(universe.find(u"600182"_s));
    EXPECT_EQ(universe.find(u"600182"_s)->name, u"S佳通"_s);
    EXPECT_FALSE(universe.find(u"999999"_s));
    // Neither an unknown six-digit code nor a short code such as "1" finds a stock.
    EXPECT_FALSE(universe.find(u"1"_s));

    std::map<QString, int> perExchange;
    std::set<QString> codes;
    for (const Stock &stock : universe.stocks()) {
        ++perExchange[stock.exchange];
        codes.insert(stock.code);
        EXPECT_GT(stock.lastCloseFen, 0) << stock.code.toStdString();
    }
    EXPECT_EQ(perExchange[u"SH"_s], 2306);
    EXPECT_EQ(perExchange[u"SZ"_s], 2883);
    EXPECT_EQ(perExchange[u"BJ"_s], 294);
    // Equal sizes show that no code appears twice in the loaded list.
    EXPECT_EQ(codes.size(), universe.stocks().size());
}

TEST(Universe, SkipsAndCountsBadLines)
{
    QTemporaryDir dir;
    // The file starts with a UTF-8 byte order mark and mixes CRLF and LF endings; of the 19 lines
    // after the header, four are kept, 14 are skipped and the blank line counts as neither.
    const QByteArray content = "\xEF\xBB\xBF"
                               "code,name,exchange,board,last_close\r\n"
                               "000001,平安银行,SZ,main,10.91\r\n"
                               "\n"
                               "000002,万科Ａ,SZ,main,4.9\n"
                               "600000,浦发银行,SH,main,7\n"
                               "920001,某某,BJ,bse,0.60\n"
                               "000003,缺一列,SZ,main\n"
                               "000005,多一列,SZ,main,1.00,extra\n"
                               "00006,五位代码,SZ,main,1.00\n"
                               "00000A,字母代码,SZ,main,1.00\n"
                               "000007,港股,HK,main,1.00\n"
                               "000008,无价,SZ,main,\n"
                               "000009,负价,SZ,main,-1.00\n"
                               "000010,零价,SZ,main,0.00\n"
                               "000011,三位小数,SZ,main,1.234\n"
                               "000012,文字价,SZ,main,abc\n"
                               "000013,,SZ,main,1.00\n"
                               "000014,巨价,SZ,main,99999999999.00\n"
                               "000001,重复,SZ,main,9.99\n"
                               "\xFF\xFE garbage\n";
    const Universe universe = Universe::load(writeFile(dir, content));
    EXPECT_EQ(universe.skippedLines(), 14);
    ASSERT_EQ(universe.size(), 4);
    // The second 000001 row is skipped as a duplicate, so the first row's price and name stay.
    EXPECT_EQ(universe.find(u"000001"_s)->lastCloseFen, 1091);
    EXPECT_EQ(universe.find(u"000001"_s)->name, u"平安银行"_s);
    // Prices with fewer decimals are scaled to fen: 4.9 gives 490 and 7 gives 700.
    EXPECT_EQ(universe.find(u"000002"_s)->lastCloseFen, 490);
    EXPECT_EQ(universe.find(u"600000"_s)->lastCloseFen, 700);
    EXPECT_EQ(universe.find(u"920001"_s)->lastCloseFen, 60);
    // The position follows load order (000001, 000002, 600000, 920001), so 600000 is at index 2.
    EXPECT_EQ(universe.indexOf(u"600000"_s), 2);
}

TEST(Universe, UnusableFilesGiveAnEmptyUniverseAndAReason)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *what;
        QByteArray content;
    };
    // The binary case passes its length of 7 explicitly, because a QByteArray built from a char
    // pointer alone would stop at the leading zero byte.
    const Case cases[] = {
        {"empty", ""},
        {"blank lines only", "\n\n  \n"},
        {"no price column", "code,name,exchange,board\n000001,平安银行,SZ,main\n"},
        {"header only", "code,name,exchange,board,last_close\n"},
        {"binary", QByteArray("\x00\x01\x02,\x03\n\xFF", 7)},
    };
    for (const Case &c : cases) {
        QString error;
        const Universe universe = Universe::load(writeFile(dir, c.content), &error);
        EXPECT_TRUE(universe.isEmpty()) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
    }
    QString error;
    // A path that cannot be opened also gives an empty universe, and the error text names the
    // file.
    EXPECT_TRUE(Universe::load(dir.filePath(u"missing.csv"_s), &error).isEmpty());
    EXPECT_TRUE(error.contains(u"missing.csv"_s)) << error.toStdString();
}

TEST(Universe, ColumnsAreFoundByName)
{
    QTemporaryDir dir;
    // The header here lists the columns in a different order from the other tests, and the row
    // still maps by header name.
    const Universe universe =
        Universe::load(writeFile(dir, "last_close,exchange,code,board,name\n12.34,SH,600519,main,贵州茅台\n"));
    ASSERT_EQ(universe.size(), 1);
    EXPECT_EQ(universe.stocks().front(), (Stock{u"600519"_s, u"贵州茅台"_s, u"SH"_s, u"main"_s, 1234}));
}

TEST(Universe, LimitPercentFollowsTheNamePrefix)
{
    struct Case
    {
        QString name;
        int percent;
    };
    // The names that start with S, *ST or ST get 5; a star without ST, another leading letter such
    // as C, and an empty name stay at 10.
    const Case cases[] = {
        {u"S佳通"_s, 5},  {u"*ST国华"_s, 5}, {u"ST晨鸣"_s, 5}, {u"平安银行"_s, 10},
        {u"C林平"_s, 10}, {u"万科Ａ"_s, 10}, {u"*国华"_s, 10}, {u""_s, 10},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(sim::limitPercent(Stock{u"000001"_s, c.name, u"SZ"_s, u"main"_s, 100}), c.percent)
            << c.name.toStdString();
    }
}

TEST(Universe, DataDirDefaultsBesideTheProgramFolder)
{
    // The given directory comes back with its trailing slash removed.
    EXPECT_EQ(Universe::dataDir(u"/srv/market/data/"_s), u"/srv/market/data"_s);
    // With no argument the directory is the data folder next to the executable's folder,
    // normalised by cleanPath.
    EXPECT_EQ(Universe::dataDir(), QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/../data"_s));
    EXPECT_EQ(Universe::csvPathIn(u"/srv/data"_s), u"/srv/data/stocks.csv"_s);
}
