// The about box: its version or contest line, and the brand's site behind the picture and the address.
#include "TAboutBox.h"
#include "UrlOpener.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Builds TAboutBox from an AppContext assembled over a temporary gp.ini path, version 3.2.0 and a
// web site, then checks its labels and clicks. SetUp puts UrlOpener in test mode, so the addresses
// it was asked to open can be read back from UrlOpener::opened. TearDown turns test mode off
// again.
class AboutBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UrlOpener::setTestMode(true);
        settings.version = u"3.2.0"_s;
        config.webSite = u"http://www.example.org"_s;
    }
    void TearDown() override { UrlOpener::setTestMode(false); }

    QTemporaryDir dir;
    Option::SettingInfo settings{dir.filePath(u"gp.ini"_s), u"/opt/simtrader/simtrader"_s};
    Option::OperatorInfo info;
    Option::Config config;
    Option::AppContext context{settings, info, config, u"simtrader"_s};
};

TEST_F(AboutBoxTest, VersionLineOrContestTitle)
{
    struct Case
    {
        int dasai;
        QString line;
    };
    const Case cases[] = {
        {0, u"版本：明沼模拟炒股软件2012 标准版 V3.2.0"_s},
        // A contest login shows its title alone, without " V".
        {1, u"2026年冬季高校模拟炒股大赛"_s},
        {2, u"版本：明沼模拟炒股软件2012 标准版 V3.2.0"_s},
    };
    // Only dasai 1 shows the title; 0 and 2 keep the version line.
    info.dasaiInfo = u"2026年冬季高校模拟炒股大赛"_s;
    for (const Case &c : cases) {
        info.dasai = c.dasai;
        TAboutBox box(nullptr, context);
        EXPECT_EQ(box.windowTitle(), u"关于明沼"_s);
        EXPECT_EQ(box.findChild<QLabel *>(u"label2"_s)->text(), c.line) << c.dasai;
    }
}

TEST_F(AboutBoxTest, PictureAndAddressOpenTheSiteAndOkCloses)
{
    TAboutBox box(nullptr, context);
    box.show();
    auto *address = box.findChild<QLabel *>(u"Label1"_s);
    EXPECT_EQ(address->text(), u"http://www.example.org"_s);
    QTest::mouseClick(address, Qt::LeftButton);
    QTest::mouseClick(box.findChild<QLabel *>(u"ProgramIcon"_s), Qt::LeftButton);
    // One entry per click: the address label and the picture each open the site.
    EXPECT_EQ(UrlOpener::opened(), QStringList({u"http://www.example.org"_s, u"http://www.example.org"_s}));
    QTest::mouseClick(box.findChild<QPushButton *>(u"BitBtn1"_s), Qt::LeftButton);
    EXPECT_FALSE(box.isVisible());
}

} // namespace
