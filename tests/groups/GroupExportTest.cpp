// The group data export: the tab-separated GBK file format, the ".xls" naming, both exports against a real
// simserver checked byte for byte, what failed queries, a cancelled or unwritable file leave behind, and a
// real spreadsheet (LibreOffice, headless) reading both files.
#include "DialogHarness.h"
#include "Formatting.h"
#include "GroupRegistry.h"
#include "TabSeparatedWriter.h"
#include "TfrmGroupExportData.h"
#include "UserRegistry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Cell = TabSeparatedWriter::Cell;

namespace {

// The header has 53 tab-separated names and ends with CR LF, matching the 53 cells checked in each
// row.
const QString AccountHeader =
    u"id\t登陆名称\t市场类别\t团体名称\t现金余额\t股票市值\t股市市值\t冻结资金\t盈亏总额\t昨天市值\t今天收益\t今天排行"
    u"\t"
    u"上周市值\t今周收益\t今周排行\t上月市值\t今月收益\t今月排行\t上季市值\t今季收益\t今季排行\t上年市值\t今年收益\t"
    u"今年排行\t团体今天排行\t团体今周排行\t团体今月排行\t团体今季排行\t团体今年排行\t总资产\t会员级别\t积分\t人气\t"
    u"股市市值备份\t是否公开帐户\t付费查看\t每次费用\t计算排行\t已经报名\tisteacher\t开户金额\t开户日期\tactived\t"
    u"今天充值\t今周充值\t今月充值\t今季充值\t今年充值\t今天支出\t今周支出\t今月支出\t今季支出\t今年支出\r\n"_s;
// The header has 19 names and ends with CR LF.
const QString TransactionHeader = u"id\tuserID\t登录名称\t交易类别\t交易性质\t股票代码\t股票名称\t发生数量\t买入价格\t"
                                  u"卖出价格\t预买价格\t预卖价格\t成交金额\t扣除费用\t合计金额\t冻结资金\t交易盈亏\t"
                                  u"交易时间\t结果\r\n"_s;

QString fromGbk(const QByteArray &bytes)
{
    QStringDecoder decoder("GBK");
    const QString text = decoder(bytes);
    // A decoding error fails the current test, but the decoded text is still returned for further
    // checks.
    EXPECT_FALSE(decoder.hasError());
    return text;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives empty bytes, which tableOf then reports as lacking CR LF.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

/// The file's lines, each split at its tabs; every line must end with CR LF and no bare LF may occur.
QList<QStringList> tableOf(const QByteArray &bytes)
{
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Counting every LF and every CR LF pair shows whether any line ends with a bare LF.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    QStringList lines = fromGbk(bytes).split(u"\r\n"_s);
    // Splitting on CR LF leaves an empty string after the final CR LF; removing it leaves only
    // real lines.
    lines.removeLast();
    QList<QStringList> table;
    for (const QString &line : lines) {
        table.append(line.split(u'\t'));
    }
    return table;
}

} // namespace

TEST(TabSeparatedWriterTest, CellsAreFlattenedAndFormulasDefused)
{
    struct Case
    {
        Cell cell;
        QString written;
    };
    // Each tab, CR and LF becomes one space, so "\r\n" turns into two spaces. A leading =, +, - or
    // @ gets an apostrophe. A cell flagged as a number that reads as one is written unchanged. A
    // leading tab becomes a space before the guard is checked, so " =cmd" needs no apostrophe.
    const Case cases[] = {
        {{u"平安银行"_s, false}, u"平安银行"_s},
        {{u"a\tb\r\nc\nd"_s, false}, u"a b  c d"_s},
        {{u"=1+7"_s, false}, u"'=1+7"_s},
        {{u"+86"_s, false}, u"'+86"_s},
        {{u"-x"_s, false}, u"'-x"_s},
        {{u"@SUM(A1)"_s, false}, u"'@SUM(A1)"_s},
        {{u"a=b"_s, false}, u"a=b"_s},
        {{u"\t=cmd"_s, false}, u" =cmd"_s},
        {{u"-12.50"_s, true}, u"-12.50"_s},
        {{u"+3"_s, true}, u"+3"_s},
        {{u"-12.50"_s, false}, u"'-12.50"_s},
        // A number field holding something else is text, formula guard included.
        {{u"-1+cmd"_s, true}, u"'-1+cmd"_s},
        {{QString(), true}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cell.value.toStdString());
        EXPECT_EQ(TabSeparatedWriter::cellText(c.cell), c.written);
    }

    // GBK without a byte-order mark, tabs between cells, CR LF after every line, the header even alone.
    TabSeparatedWriter writer({u"id"_s, u"登陆名称"_s});
    EXPECT_EQ(writer.bytes(), QByteArray("id\t\xB5\xC7\xC2\xBD\xC3\xFB\xB3\xC6\r\n"));
    writer.addRow({{u"7"_s, true}, {u"一班"_s, false}});
    // Each added row follows the header with its own CR LF.
    EXPECT_EQ(writer.bytes(), QByteArray("id\t\xB5\xC7\xC2\xBD\xC3\xFB\xB3\xC6\r\n7\t\xD2\xBB\xB0\xE0\r\n"));
}

TEST(TabSeparatedWriterTest, SaveReplacesTheWholeFileOrLeavesItAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.xls"_s);
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(100, 'x'));
    }
    TabSeparatedWriter writer({u"id"_s});
    ASSERT_TRUE(writer.save(path));
    // The old 100 bytes are gone completely; only the new header remains, with no leftover tail.
    EXPECT_EQ(readAll(path), QByteArray("id\r\n"));

    // A directory in the way cannot become the file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"taken.xls"_s));
    EXPECT_FALSE(writer.save(dir.filePath(u"taken.xls"_s)));
    // A missing parent folder is not created, so the save fails.
    EXPECT_FALSE(writer.save(dir.filePath(u"missing/b.xls"_s)));
}

TEST(TfrmGroupExportDataTest, ChosenNamesEndInXls)
{
    struct Case
    {
        QString chosen, used;
    };
    // The .xls check ignores case. Any other extension, .xlsx included, is kept and gets .xls
    // appended. A bare ".xls" does not count as an extension and is doubled.
    const Case cases[] = {
        {u"/tmp/成员"_s, u"/tmp/成员.xls"_s},
        {u"/tmp/a.xls"_s, u"/tmp/a.xls"_s},
        {u"/tmp/a.XlS"_s, u"/tmp/a.XlS"_s},
        {u"/tmp/a.txt"_s, u"/tmp/a.txt.xls"_s},
        {u"/tmp/a.xlsx"_s, u"/tmp/a.xlsx.xls"_s},
        {u".xls"_s, u".xls.xls"_s},
        {u"a.XLS"_s, u"a.XLS"_s},
        {u"abc"_s, u"abc.xls"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TfrmGroupExportData::excelFileName(c.chosen), c.used) << c.chosen.toStdString();
    }
}

class GroupExportTest : public SimServerTest
{
protected:
    /// A teacher's group with two approved members (one whose name a spreadsheet would take for a formula)
    /// and one member trade.
    void SetUp() override
    {
        SimServerTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        // The user name addUser returns goes into the group name, so each test gets its own group.
        const QString admin = addUser(u"laoshi"_s, u"secret1"_s);
        m_groupName = u"三班"_s + admin;
        sim::World &world = s_server->world();
        const qint64 adminId =
            world.db.read([&](sim::Transaction &tx) { return *sim::UserRegistry::userId(tx, admin); });
        m_group = sim::GroupRegistry::create(world, adminId, m_groupName, QDate(2026, 12, 1), QDate(2026, 12, 31));
        // The first member's name begins with "=", so a spreadsheet would read it as a formula.
        m_members = {addUser(u"=1+"_s, u"secret1"_s), addUser(u"学生"_s, u"secret1"_s)};
        for (const QString &member : std::as_const(m_members)) {
            world.db.write([&](sim::Transaction &tx) {
                // Each member's lowest-id account is placed in the group with group_pass 2.
                tx.prepare("UPDATE accounts SET group_id = ?, group_pass = 2 WHERE id = (SELECT MIN(a.id) FROM "
                           "accounts a JOIN users u ON u.id = a.user_id WHERE u.name = ?)")
                    .bindAll(m_group, member)
                    .run();
            });
        }
        m_harness = std::make_unique<DialogHarness<TfrmGroupExportData>>(*s_server, admin, u"secret1"_s);
        // The dialog exports the group stored as the operator's admin group, so it is set before
        // the dialog is created.
        m_harness->login.client.operatorInfo.adminGroup = m_harness->login.direct->Group_getGroupByAdminName(admin);
        TfrmGroupExportData &dialog = m_harness->create(true);
        // This replaces the save dialog: each request is counted and m_chosen is returned, and an
        // empty m_chosen behaves as a cancelled dialog.
        dialog.setSaveNameChooser([this](QWidget *) {
            ++m_asked;
            return m_chosen;
        });
    }

    void addTrade()
    {
        s_server->world().db.write([&](sim::Transaction &tx) {
            // Adds one trade to the second member's first account, with the time stored at UTC+8;
            // the export shows its amount of 100000 as "1000.00".
            tx.prepare("INSERT INTO trades (account_id, kind, nature, code, name, quantity, amount, time, result) "
                       "SELECT MIN(a.id), ?, ?, '600000', '浦发银行', 100, 100000, ?, '成交' FROM accounts a "
                       "JOIN users u ON u.id = a.user_id WHERE u.name = ?")
                .bindAll(u"实时买入"_s, u"买入"_s,
                         sim::Formatting::storedTime(QDateTime(QDate(2026, 12, 8), QTime(10, 0), QTimeZone(8 * 3600))),
                         m_members.at(1))
                .run();
        });
    }

    /// Clicks the button and returns the status the work ended with.
    QString exportWith(const QString &button)
    {
        m_harness->widget<QPushButton>(button)->click();
        // After the work ends the button must be enabled again and the harness must no longer be
        // busy.
        EXPECT_TRUE(m_harness->widget<QPushButton>(button)->isEnabled());
        EXPECT_FALSE(m_harness->busy());
        return m_harness->status();
    }

    QTemporaryDir m_dir;
    QString m_groupName;
    qint64 m_group = 0;
    QStringList m_members;
    QString m_chosen;
    int m_asked = 0;
    std::unique_ptr<DialogHarness<TfrmGroupExportData>> m_harness;
};

TEST_F(GroupExportTest, AccountFileHoldsEveryMemberIn53Columns)
{
    m_chosen = m_dir.filePath(u"成员"_s);
    EXPECT_EQ(exportWith(u"BitBtn1"_s), u"导出账户资料数据....成功"_s);
    // The account query receives the group id as its only argument.
    EXPECT_EQ(m_harness->script.lastArguments(u"Group_query_GroupDataALL4BCB"_s),
              QStringList{QString::number(m_group)});
    const QByteArray bytes = readAll(m_dir.filePath(u"成员.xls"_s));
    // "id", tab, then 登陆名称 in GBK.
    EXPECT_TRUE(bytes.startsWith("id\t\xB5\xC7\xC2\xBD\xC3\xFB\xB3\xC6\t"));
    EXPECT_TRUE(fromGbk(bytes).startsWith(AccountHeader));
    const QList<QStringList> table = tableOf(bytes);
    ASSERT_EQ(table.size(), 3);
    QStringList names;
    for (const QStringList &row : table) {
        // Every row, header included, has 53 cells, so no value split a row.
        ASSERT_EQ(row.size(), 53);
    }
    for (const QStringList &row : table.mid(1)) {
        names << row.at(1);
        EXPECT_EQ(row.at(3), m_groupName);
        EXPECT_EQ(row.at(40), u"100000"_s);
        // Each member's opening amount and opening date are compared as exported text.
        EXPECT_EQ(row.at(41), u"2026-12-09"_s);
    }
    names.sort();
    // The formula-like name comes back with a leading apostrophe.
    QStringList expected{u"'"_s + m_members.at(0), m_members.at(1)};
    expected.sort();
    EXPECT_EQ(names, expected);
}

TEST_F(GroupExportTest, TransactionFileHoldsTheGroupsTradesIn19Columns)
{
    addTrade();
    // An uppercase .XLS is kept as chosen, so the file is read from m_chosen unchanged.
    m_chosen = m_dir.filePath(u"流水.XLS"_s);
    EXPECT_EQ(exportWith(u"button_ok"_s), u"导出交易流水数据...成功。"_s);
    const QByteArray bytes = readAll(m_chosen);
    EXPECT_TRUE(fromGbk(bytes).startsWith(TransactionHeader));
    const QList<QStringList> table = tableOf(bytes);
    ASSERT_EQ(table.size(), 2);
    const QStringList row = table.at(1);
    ASSERT_EQ(row.size(), 19);
    EXPECT_EQ(row.mid(2, 5), (QStringList{m_members.at(1), u"实时买入"_s, u"买入"_s, u"600000"_s, u"浦发银行"_s}));
    EXPECT_EQ(row.at(7), u"100"_s);
    EXPECT_EQ(row.at(12), u"1000.00"_s);
    EXPECT_EQ(row.at(17), u"2026-12-08 10:00:00"_s);
    EXPECT_EQ(row.at(18), u"成交"_s);
}

TEST_F(GroupExportTest, ValuesThatWouldBreakRowsOrRunAsFormulasAreWrittenSafely)
{
    NS_service::JiaoYiLiuShuiInfo4BCB_forExportExcel record;
    record.ID = u"9"_s;
    record.userID = u"4"_s;
    record.loginName = u"@evil"_s;
    record.jiaoleibie = u"实时卖出"_s;
    record.jiaoyixingzhi = u"卖出"_s;
    record.label = u"000001"_s;
    record.name = u"平安\t银行\r\n"_s;
    record.fashengshuliang = u"-100"_s;
    record.jiaoyiyinkui = u"-12.50"_s;
    record.jieguo = u"=HYPERLINK(\"x\")"_s;
    // The scripted answer replaces the server's reply with this single crafted record.
    m_harness->script.answers[u"JiaoYiLiuShui_query_DataSet_for_Group4BCB"_s] =
        QList<NS_service::JiaoYiLiuShuiInfo4BCB_forExportExcel>{record};
    m_chosen = m_dir.filePath(u"t"_s);
    EXPECT_EQ(exportWith(u"button_ok"_s), u"导出交易流水数据...成功。"_s);
    // '@evil is guarded. The name's tab becomes one space and its CR LF two spaces. "-100" and
    // "-12.50" are written unguarded as numbers. Unset fields are empty, and the formula result
    // gets an apostrophe.
    EXPECT_EQ(fromGbk(readAll(m_dir.filePath(u"t.xls"_s))),
              TransactionHeader + u"9\t4\t'@evil\t实时卖出\t卖出\t000001\t平安 银行  \t-100\t\t\t\t\t\t\t\t\t-12.50\t\t"
                                  u"'=HYPERLINK(\"x\")\r\n"_s);
}

TEST_F(GroupExportTest, AnEmptyLogFailsButReplacesTheChosenFileWithTheHeader)
{
    m_chosen = m_dir.filePath(u"空.xls"_s);
    {
        QFile old(m_chosen);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(4096, 'x'));
    }
    // With no trades the status reports failure, yet the 4096-byte file is replaced by the header
    // alone.
    EXPECT_EQ(exportWith(u"button_ok"_s), u"导出交易流水数据...失败。"_s);
    EXPECT_EQ(fromGbk(readAll(m_chosen)), TransactionHeader);
}

TEST_F(GroupExportTest, AFailedQueryOffersNoFileAndWritesNothing)
{
    struct Case
    {
        QString button, operation;
        bool network;
        QString status;
    };
    const Case cases[] = {
        {u"BitBtn1"_s, u"Group_query_GroupDataALL4BCB"_s, false, u"导出账户资料数据....错误。"_s},
        {u"BitBtn1"_s, u"Group_query_GroupDataALL4BCB"_s, true, NS_service::networkFailureText()},
        {u"button_ok"_s, u"JiaoYiLiuShui_query_DataSet_for_Group4BCB"_s, false, u"导出交易流水数据...失败。"_s},
        {u"button_ok"_s, u"JiaoYiLiuShui_query_DataSet_for_Group4BCB"_s, true, NS_service::networkFailureText()},
    };
    addTrade();
    // Both successful exports write the same path, which is then removed, so any file that
    // reappears comes from a failed case.
    m_chosen = m_dir.filePath(u"old.xls"_s);
    // A successful export first, so stale rows would be at hand.
    exportWith(u"BitBtn1"_s);
    exportWith(u"button_ok"_s);
    QFile::remove(m_chosen);
    m_asked = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.operation.toStdString() + (c.network ? " network" : " fault"));
        m_harness->script.failures.clear();
        // true simulates a network failure and false a service fault; each expects its own status.
        m_harness->script.failures[c.operation] = c.network;
        EXPECT_EQ(exportWith(c.button), c.status);
        // A failed query must not ask for a file name.
        EXPECT_EQ(m_asked, 0);
        EXPECT_FALSE(QFile::exists(m_chosen));
    }
}

TEST_F(GroupExportTest, CancellingWritesNothingAndAFileErrorLeavesTheButtonUsable)
{
    m_chosen.clear();
    // A cancelled dialog still reports success, asks exactly once and writes nothing.
    EXPECT_EQ(exportWith(u"BitBtn1"_s), u"导出账户资料数据....成功"_s);
    EXPECT_EQ(m_asked, 1);
    EXPECT_TRUE(QDir(m_dir.path()).isEmpty());

    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"taken.xls"_s));
    // "taken" gets .xls appended and then collides with the folder made above.
    m_chosen = m_dir.filePath(u"taken"_s);
    EXPECT_EQ(exportWith(u"BitBtn1"_s), u"生成Excel 文件出错！"_s);
    m_chosen = m_dir.filePath(u"missing/a.xls"_s);
    EXPECT_EQ(exportWith(u"button_ok"_s), u"生成Excel 文件出错！"_s);

    // The next try with a usable name works.
    m_chosen = m_dir.filePath(u"ok"_s);
    EXPECT_EQ(exportWith(u"BitBtn1"_s), u"导出账户资料数据....成功"_s);
    // After the errors, a usable name gives the header and two member rows.
    EXPECT_EQ(tableOf(readAll(m_dir.filePath(u"ok.xls"_s))).size(), 3);
}

TEST_F(GroupExportTest, ASpreadsheetReadsBothFiles)
{
    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    if (soffice.isEmpty()) {
        // The test is skipped when no soffice executable is on the path.
        GTEST_SKIP() << "soffice is not installed (Debian package libreoffice-calc-nogui)";
    }
    addTrade();
    m_chosen = m_dir.filePath(u"成员"_s);
    exportWith(u"BitBtn1"_s);
    m_chosen = m_dir.filePath(u"流水"_s);
    exportWith(u"button_ok"_s);

    // Read as the text import reads the file: tab-separated, code page 936 (LibreOffice's encoding 56);
    // written back as comma-separated UTF-8 (76).
    const QString out = m_dir.filePath(u"csv"_s);
    QProcess process;
    // A private profile inside the temporary folder keeps the conversion away from any user
    // profile.
    process.start(soffice, {u"-env:UserInstallation=file://"_s + m_dir.filePath(u"profile"_s), u"--headless"_s,
                            u"--infilter=Text - txt - csv (StarCalc):9,34,56"_s, u"--convert-to"_s,
                            u"csv:Text - txt - csv (StarCalc):44,34,76"_s, u"--outdir"_s, out,
                            m_dir.filePath(u"成员.xls"_s), m_dir.filePath(u"流水.xls"_s)});
    // Waits up to 300000 ms, which is five minutes.
    ASSERT_TRUE(process.waitForFinished(300000)) << process.errorString().toStdString();
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

    auto rows = [&](const QString &name) {
        // Splitting on plain commas works here because none of the exported values contain a
        // comma.
        QStringList lines = QString::fromUtf8(readAll(QDir(out).filePath(name))).split(u'\n', Qt::SkipEmptyParts);
        QList<QStringList> table;
        for (const QString &line : lines) {
            table.append(line.split(u','));
        }
        return table;
    };
    const QList<QStringList> accounts = rows(u"成员.csv"_s);
    ASSERT_EQ(accounts.size(), 3);
    EXPECT_EQ(accounts.at(0).size(), 53);
    EXPECT_EQ(accounts.at(0).at(1), u"登陆名称"_s);
    QStringList names;
    for (const QStringList &row : accounts.mid(1)) {
        EXPECT_EQ(row.size(), 53);
        EXPECT_EQ(row.at(3), m_groupName);
        names << row.at(1);
    }
    // The formula-like name stays text: the spreadsheet did not compute it.
    EXPECT_TRUE(names.contains(u"'"_s + m_members.at(0))) << names.join(u' ').toStdString();
    EXPECT_TRUE(names.contains(m_members.at(1)));

    const QList<QStringList> log = rows(u"流水.csv"_s);
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log.at(0).size(), 19);
    ASSERT_EQ(log.at(1).size(), 19);
    // The stock name and quantity come through the conversion unchanged.
    EXPECT_EQ(log.at(1).at(6), u"浦发银行"_s);
    EXPECT_EQ(log.at(1).at(7), u"100"_s);
}
