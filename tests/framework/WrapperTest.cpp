// The wrappers around outside effects: what they refuse, and their test mode.
#include "MessageBox.h"
#include "ProgramStarter.h"
#include "UrlOpener.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(UrlOpenerTest, OnlyAbsoluteWebAddressesOpen)
{
    struct Case
    {
        QString address;
        bool openable;
    };
    const QList<Case> cases{
        {u"http://127.0.0.1:8780/quote/600000"_s, true},
        {u"https://example.com/vip"_s, true},
        {u"HTTP://EXAMPLE.COM/"_s, true},
        {u"file:///etc/passwd"_s, false},
        {u"javascript:alert(1)"_s, false},
        {u"/usr/bin/xterm"_s, false},
        {u"quote/600000"_s, false},
        {u"http://"_s, false},
        {u"ftp://example.com/"_s, false},
        {QString(), false},
    };
    UrlOpener::setTestMode(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        EXPECT_EQ(UrlOpener::isOpenable(c.address), c.openable);
        // The record is cleared for each case, so the count below covers only this address.
        UrlOpener::clearOpened();
        // In test mode open returns whether the address would open, and only openable addresses
        // are recorded.
        EXPECT_EQ(UrlOpener::open(c.address, true), c.openable);
        EXPECT_EQ(UrlOpener::opened().size(), c.openable ? 1 : 0);
    }
    UrlOpener::setTestMode(false);
}

TEST(MessageBoxTest, TestModeRecordsAndAnswersNoUnlessTold)
{
    MessageBox::setTestMode(true);
    // The queued yes answers one question only; the next question falls back to no.
    MessageBox::setNextAnswer(true);
    EXPECT_TRUE(MessageBox::question(nullptr, u"提示"_s, u"确定撤单吗？"_s));
    EXPECT_FALSE(MessageBox::question(nullptr, u"提示"_s, u"确定撤单吗？"_s));
    // information takes the text and then the caption, while question takes the caption first.
    MessageBox::information(nullptr, u"交易成功。"_s, u"提示"_s);
    const QList<MessageBox::Shown> shown = MessageBox::shown();
    // All three calls are recorded in order, including both questions.
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.at(0).kind, MessageBox::Kind::Question);
    EXPECT_EQ(shown.at(2).kind, MessageBox::Kind::Information);
    EXPECT_EQ(shown.at(2).text, u"交易成功。"_s);
    EXPECT_EQ(shown.at(2).caption, u"提示"_s);
    MessageBox::setTestMode(false);
}

TEST(MessageBoxTest, WithoutACaptionTheApplicationsTitleIsTheCaption)
{
    MessageBox::setApplicationTitle(u"明沼模拟炒股软件2012 标准版"_s);
    MessageBox::setTestMode(true);
    MessageBox::information(nullptr, u"交易成功。"_s);
    // An empty caption is treated like a missing one and takes the application title.
    MessageBox::question(nullptr, QString(), u"确定撤单吗？"_s);
    MessageBox::information(nullptr, u"撤单成功。"_s, u"撤单"_s);
    const QList<MessageBox::Shown> shown = MessageBox::shown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown.at(0).caption, u"明沼模拟炒股软件2012 标准版"_s);
    EXPECT_EQ(shown.at(1).caption, u"明沼模拟炒股软件2012 标准版"_s);
    EXPECT_EQ(shown.at(2).caption, u"撤单"_s);
    MessageBox::setTestMode(false);
    // The title is reset so later tests do not inherit it.
    MessageBox::setApplicationTitle(QString());
}

TEST(ProgramStarterTest, TestModeRecordsAndReturnsQueuedResults)
{
    ProgramStarter::setTestMode(true);
    // The queued false applies to the first start only; the second start succeeds.
    ProgramStarter::setNextResult(false);
    qint64 id = -1;
    EXPECT_FALSE(ProgramStarter::start(u"/opt/simtrader/quoteview"_s, &id));
    EXPECT_TRUE(ProgramStarter::start(u"news"_s));
    EXPECT_FALSE(ProgramStarter::start(u"  "_s));
    // A blank program fails and is not recorded, so only two names are listed.
    EXPECT_EQ(ProgramStarter::started(), (QStringList{u"/opt/simtrader/quoteview"_s, u"news"_s}));
    ProgramStarter::setTestMode(false);
}
