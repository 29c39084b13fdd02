// The operations around trading: formatting of figures, pinyin initials, the logo, served files, versions,
// plug-ins, page addresses and announcements.
#include "LoginLogo.h"
#include "MembersFixture.h"
#include "PinyinInitials.h"
#include "PngEncoder.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

TEST(FormattingTest, FenAndDecimalText)
{
    // Each amount is in fen and prints with two decimals; a negative amount under one yuan keeps
    // its sign, so -5 gives "-0.05".
    const std::pair<qint64, QString> texts[] = {
        {1234, u"12.34"_s}, {-5, u"-0.05"_s}, {0, u"0.00"_s}, {100, u"1.00"_s}, {-123456789, u"-1234567.89"_s}};
    for (const auto &[fen, text] : texts) {
        EXPECT_EQ(sim::Formatting::fenText(fen), text);
    }
    // Parsing trims spaces and takes at most two significant decimals: "12.340" is 1234 but
    // "12.345" has no value. Exponents, thousands separators, an empty or bare-dot text, a doubled
    // sign and a sixteen-digit figure are all refused.
    const std::pair<QString, std::optional<qint64>> parsed[] = {
        {u"12"_s, 1200}, {u"12.3"_s, 1230},   {u"12.34"_s, 1234}, {u" 0.05 "_s, 5}, {u"-1.5"_s, -150},
        {u".5"_s, 50},   {u"12.340"_s, 1234}, {u"12.345"_s, {}},  {u"1e3"_s, {}},   {u"1,000"_s, {}},
        {QString(), {}}, {u"."_s, {}},        {u"abc"_s, {}},     {u"--1"_s, {}},   {u"1234567890123456"_s, {}},
    };
    for (const auto &[text, fen] : parsed) {
        EXPECT_EQ(sim::Formatting::parseFen(text), fen) << text.toStdString();
    }
    // The time is shown eight hours ahead of UTC, so 16:30 UTC on the 8th reads as 00:30 on the
    // 9th.
    EXPECT_EQ(sim::Formatting::chinaTime(QDateTime(QDate(2026, 12, 8), QTime(16, 30), Qt::UTC)),
              u"2026-12-09 00:30:00"_s);
}

TEST(PinyinInitialsTest, FirstLevelCharactersByCodeRange)
{
    // Latin letters, digits and spaces pass through unchanged, as does a character with no initial
    // such as 亍; empty text gives empty text.
    const std::pair<QString, QString> cases[] = {
        {u"中国"_s, u"ZG"_s}, {u"招商证券"_s, u"ZSZQ"_s}, {u"浦发"_s, u"PF"_s},
        {u"平安"_s, u"PA"_s}, {u"万科A"_s, u"WKA"_s},     {u"啊澳芭"_s, u"AAB"_s}, // first codes of A and B
        {u"怖擦"_s, u"BC"_s}, {u"沤啪"_s, u"OP"_s},       {u"匝座"_s, u"ZZ"_s},
        {u"亍"_s, u"亍"_s},   {u"ST 123"_s, u"ST 123"_s}, {QString(), QString()},
    };
    for (const auto &[text, initials] : cases) {
        EXPECT_EQ(sim::PinyinInitials::of(text), initials) << text.toStdString();
    }
}

TEST(LoginLogoTest, IsAValidPngOfTheLoginWindowsSize)
{
    const QByteArray png = sim::LoginLogo::png();
    // The 8-byte signature comes first, so the first chunk's length sits at offset 8, its type at
    // 12, and the IHDR width and height at 16 and 20.
    ASSERT_TRUE(png.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8)));
    EXPECT_EQ(png.mid(12, 4), QByteArray("IHDR"));
    EXPECT_EQ(qFromBigEndian<quint32>(png.constData() + 16), quint32(sim::LoginLogo::Width));
    EXPECT_EQ(qFromBigEndian<quint32>(png.constData() + 20), quint32(sim::LoginLogo::Height));
    // Every chunk's CRC holds and the image data inflates to one filtered row per line.
    qsizetype at = 8;
    QByteArray idat;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, 12 bytes plus its
    // length in all. The CRC covers type and data, which is why `typed` starts at at + 4.
    while (at < png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray typed = png.mid(at + 4, 4 + length);
        EXPECT_EQ(qFromBigEndian<quint32>(png.constData() + at + 8 + length), sim::PngEncoder::crc32(typed));
        if (typed.startsWith("IDAT")) {
            idat += typed.mid(4);
        }
        at += 12 + length;
    }
    // Stepping exactly onto the end shows that no chunk length overshoots the file.
    EXPECT_EQ(at, png.size());
    // Each row is one filter byte plus three bytes per pixel, so a 2×2 image would inflate to 2 *
    // (1 + 6) = 14 bytes.
    const qsizetype raw = qsizetype(sim::LoginLogo::Height) * (1 + sim::LoginLogo::Width * 3);
    // qUncompress expects the inflated size as a 4-byte big-endian prefix before the zlib stream
    // that the joined IDAT data forms.
    QByteArray sized(4, '\0');
    qToBigEndian(quint32(raw), sized.data());
    EXPECT_EQ(qUncompress(sized + idat).size(), raw);
    EXPECT_FALSE(sim::LoginLogo::fileName().isEmpty());
}

class MiscTest : public MembersFixture
{};

TEST_F(MiscTest, ServesFilesFromItsFolderOnly)
{
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(u"files/plugins"_s));
    QFile plugin(m_dir.filePath(u"files/plugins/a.txt"_s));
    ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
    plugin.write("plug-in bytes");
    plugin.close();
    // A file beside the folder (the SQLite database, or one made for the purpose on PostgreSQL).
    if (QFile outside(m_dir.filePath(u"sim.db"_s)); !outside.exists()) {
        ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    }
    QFile::link(m_dir.filePath(u"sim.db"_s), m_dir.filePath(u"files/escape"_s));

    auto service = as(QString());
    EXPECT_EQ(service->GetFileData(u"plugins"_s, u"a.txt"_s), QByteArray("plug-in bytes"));
    // A trailing backslash on the folder is accepted, and a missing file answers with empty bytes,
    // not a fault.
    EXPECT_EQ(service->GetFileData(u"plugins\\"_s, u"a.txt"_s), QByteArray("plug-in bytes"));
    EXPECT_TRUE(service->GetFileData(u"plugins"_s, u"missing.txt"_s).isEmpty());
    // Climbing out with either separator, absolute and drive paths, and following the link out of
    // the folder must each fault as the sender's error.
    const std::pair<QString, QString> refused[] = {
        {u".."_s, u"sim.db"_s},   {u"plugins/../.."_s, u"sim.db"_s}, {u"plugins\\..\\.."_s, u"sim.db"_s},
        {u"/etc"_s, u"passwd"_s}, {QString(), u"escape"_s},          {u"C:"_s, u"boot.ini"_s},
    };
    for (const auto &[path, name] : refused) {
        EXPECT_EQ(faultOf([&] { service->GetFileData(path, name); }), u"soap:Sender"_s)
            << path.toStdString() << " " << name.toStdString();
    }
}

TEST_F(MiscTest, BeforeLoginAnswers)
{
    // With no name the client sends no header password, so every call below must work before
    // login.
    auto service = as(QString());
    // The upgrade check echoes the client's version, marks it optional and lists no files.
    const auto upgrade = service->checkUpgrade4BCB20090826(u"3.2.0"_s);
    ASSERT_TRUE(upgrade);
    EXPECT_EQ(upgrade->version, u"3.2.0"_s);
    EXPECT_FALSE(upgrade->isMust);
    EXPECT_EQ(upgrade->FileNameList, QStringList());
    const auto plugins = service->get_pluginList_zy(u"bz"_s);
    EXPECT_TRUE(plugins->ret);
    EXPECT_EQ(plugins->lst, QStringList());
    EXPECT_FALSE(service->get_pluginInfo_zy(u"{x}"_s, u"bz"_s)->ret);
    const auto servers = service->getServerList();
    ASSERT_EQ(servers.size(), 1);
    EXPECT_EQ(servers[0].url, m_world->config.serviceAddress());
    EXPECT_EQ(service->GetLoginLogoPictureData(), sim::LoginLogo::png());
    EXPECT_EQ(service->hz_to_zm(u"深发展"_s), u"SFZ"_s);
    EXPECT_EQ(service->HelloWorld(), u"Hello World"_s);
}

TEST_F(MiscTest, PageAddressesNeedThePasswordAndEncodeNames)
{
    addUser(u"小明"_s);
    auto service = as(u"小明"_s);
    const QString base = m_world->config.publicBase;
    // Names go into the path percent-encoded as one segment, so the slash becomes %2F and the
    // space %20.
    EXPECT_EQ(service->URL_MainPage(u"小明"_s, u"secret"_s, u"a b/c"_s), base + u"/user/a%20b%2Fc"_s);
    // Non-ASCII names are encoded from UTF-8 bytes, and the next address is encoded whole.
    EXPECT_EQ(service->URL_ModifiedPassPage(u"小明"_s, u"secret"_s, u"小明"_s),
              base + u"/user/password?user=%E5%B0%8F%E6%98%8E"_s);
    EXPECT_EQ(service->URL_getLogin(u"小明"_s, u"secret"_s, u"/vip?a=1&b=2"_s),
              base + u"/login?user=%E5%B0%8F%E6%98%8E&next=%2Fvip%3Fa%3D1%26b%3D2"_s);
    EXPECT_EQ(service->URL_GroupMainPage(u"10001"_s), base + u"/group"_s);
    // A wrong password and a group id that is not a number both fault as the sender's error.
    EXPECT_EQ(faultOf([&] { service->URL_chongzhi(u"小明"_s, u"wrong"_s); }), u"soap:Sender"_s);
    EXPECT_EQ(faultOf([&] { service->URL_GroupMainPage(u"abc"_s); }), u"soap:Sender"_s);
}

TEST_F(MiscTest, AnnouncementsInOrder)
{
    auto service = as(QString());
    EXPECT_EQ(service->getGongGao()->count, 0);
    EXPECT_EQ(service->PopNews_query(QString(), QString(), QString())->has, u"0"_s);
    // The rows are written straight to the store in one transaction, bypassing the service.
    m_db->write([&](sim::Transaction &tx) {
        for (const QString &text : {u"第一条"_s, u"第二条"_s}) {
            tx.prepare("INSERT INTO announcements (text, url, created) VALUES (?, ?, ?)")
                .bindAll(text, u"http://example.invalid/"_s + text, sim::Formatting::nowText(*m_world))
                .run();
        }
    });
    const auto notices = service->getGongGao();
    EXPECT_EQ(notices->count, 2);
    // Lines come back in the order they were inserted.
    EXPECT_EQ(notices->lines, (QStringList{u"第一条"_s, u"第二条"_s}));
    EXPECT_EQ(notices->urls->size(), 2);
    // With "1" the query reports the second of the two rows; a first argument that is not a number
    // faults.
    const auto news = service->PopNews_query(u"1"_s, QString(), QString());
    EXPECT_EQ(news->has, u"1"_s);
    EXPECT_EQ(news->title, u"第二条"_s);
    EXPECT_EQ(faultOf([&] { service->PopNews_query(u"x"_s, QString(), QString()); }), u"soap:Sender"_s);
}

} // namespace
