// The main window on the offscreen platform: navigation, menus, prompts, pane switching, caption,
// welcome links, the viewer start and the news countdown. Outside effects go to the wrappers' test modes.
#include "MessageBox.h"
#include "ProgramStarter.h"
#include "RegistryValues.h"
#include "SimServerFixture.h"
#include "TFrameBase.h"
#include "TMainForm.h"
#include "UrlOpener.h"

#include <QAction>
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QSplitter>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A pane that notes whether its predecessor was already gone when it was built.
class TestFrame : public TFrameBase
{
public:
    // Holds the most recently built TestFrame. Because it is a QPointer, it turns null once that
    // pane is destroyed, and that null state is what the next constructor records.
    static inline QPointer<TestFrame> last;
    // Gets one entry per construction: true when `last` was already null, meaning the previous
    // pane was destroyed, or there was none, before this one was built.
    static inline QList<bool> predecessorGoneAtConstruction;
    // Counts constructions across a whole test. SetUp resets it through reset(), so counts start
    // at zero in each test.
    static inline int created = 0;

    // The stretch flag is copied into the base's stretchToWidth, which tells the form whether to
    // widen this pane to the workspace or leave it at its own width.
    TestFrame(QWidget *panel, Observer *host, QLabel *status, Option::AppContext &context, bool stretch)
        : TFrameBase(panel, host, status, context)
    {
        // This must run before `last = this`. In the other order the check would always find
        // itself and record false.
        predecessorGoneAtConstruction.append(last.isNull());
        last = this;
        ++created;
        stretchToWidth = stretch;
        // The pane starts at a fixed 400x300, so a test can tell a pane the form stretched from
        // one it left alone (width still 400).
        resize(400, 300);
    }

    // The static members outlive each test, so SetUp clears them. Otherwise panes and counts from
    // an earlier test would show up in the next one.
    static void reset()
    {
        last = nullptr;
        predecessorGoneAtConstruction.clear();
        created = 0;
    }
};

// Each call of the returned lambda builds a new TestFrame. Registering it under a caption
// therefore gives a distinct pane every time that entry is clicked.
TMainForm::FrameFactory testFrame(bool stretch = false)
{
    return [stretch](QWidget *panel, Observer *host, QLabel *status, Option::AppContext &context) {
        return new TestFrame(panel, host, status, context, stretch);
    };
}

// Objects handed to deleteLater are destroyed only when DeferredDelete events are delivered.
// Sending exactly those events flushes them without a running event loop, and processEvents then
// handles whatever the deletions posted.
void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class MainFormTest : public ::testing::Test
{
protected:
    // The order matters. The three wrappers switch to test mode before any form exists, so no real
    // box, browser or process appears. Registrations and TestFrame counters are cleared so no
    // earlier test's factories or counts leak in.
    void SetUp() override
    {
        MessageBox::setTestMode(true);
        UrlOpener::setTestMode(true);
        ProgramStarter::setTestMode(true);
        TMainForm::clearRegistrations();
        TestFrame::reset();
        // This version string becomes part of the normal window caption, as
        // CaptionNamesServerOrContestAndTheHotline checks.
        settings.version = u"3.2.0"_s;
        // The per-user values (the remembered work area) go to this test's own folder.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        info.loginName = u"tester"_s;
        // The server name appears in the normal caption between the dash separators.
        info.currentServer.name = u"华东"_s;
    }

    // Undoes SetUp: registrations are dropped and each wrapper leaves test mode.
    void TearDown() override
    {
        TMainForm::clearRegistrations();
        MessageBox::setTestMode(false);
        UrlOpener::setTestMode(false);
        ProgramStarter::setTestMode(false);
    }

    // Every form is built from the fixture's shared context, so a test sets info and config fields
    // before calling this. The program folder is the base for the programs the form starts, e.g.
    // "/opt/simtrader/quoteview".
    std::unique_ptr<TMainForm> makeForm()
    {
        auto form = std::make_unique<TMainForm>(context);
        form->setProgramFolder(u"/opt/simtrader"_s);
        return form;
    }

    // These lookups go by objectName and return null on a miss. The tests dereference the result
    // directly, so the names must match the form's own object names.
    static QListWidget *navigation(TMainForm &form) { return form.findChild<QListWidget *>(u"ListView_left"_s); }
    static QLabel *label(TMainForm &form, const QString &name) { return form.findChild<QLabel *>(name); }
    static QAction *action(TMainForm &form, const QString &caption)
    {
        // An action's object name is "Action" followed by its caption, e.g. "Action退出" for the
        // exit entry.
        return form.findChild<QAction *>(u"Action"_s + caption);
    }

    // Clicks the navigation entry with this caption as the user does.
    static void clickEntry(TMainForm &form, const QString &caption)
    {
        // findItems with MatchExactly must find exactly one item. The ASSERT only returns from
        // this helper, so the calling test keeps running after a failure here.
        QListWidget *list = navigation(form);
        const auto items = list->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << caption.toStdString();
        const QRect rect = list->visualItemRect(items.first());
        // The click lands at the centre of the item's rectangle in the viewport, so the list's own
        // selection and click handling run as they would for a real user.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // dir must stay declared first. Members initialise in declaration order, and settings uses
    // dir.filePath for its ini file inside the temporary folder.
    QTemporaryDir dir;
    Option::SettingInfo settings{dir.filePath(u"gp.ini"_s), u"/opt/simtrader/simtrader"_s};
    // The test for a failing password change reuses this same address as its unreachable server.
    Option::OperatorInfo info{u"http://127.0.0.1:1/webservice/service.asmx"_s};
    Option::Config config;
    // Tests change info and config after this member is built and expect forms made afterwards to
    // see those changes.
    Option::AppContext context{settings, info, config, u"明沼模拟炒股软件2012 标准版"_s};
};

TEST_F(MainFormTest, NavigationEntriesKeepTheirPicturesInContestMode)
{
    // Every entry in full order. Each list item's IconIndexRole must equal the caption's position
    // here, so its picture follows the caption, not its row.
    const QStringList all{u"帐户信息"_s, u"持股信息"_s, u"实时买入"_s, u"实时卖出"_s, u"埋单买入"_s,
                          u"埋单卖出"_s, u"卖空操作"_s, u"平仓操作"_s, u"撤单操作"_s, u"盈亏设置"_s,
                          u"交易流水"_s, u"交易总量"_s, u"高手收藏"_s, u"收益排行"_s};
    // dasai 0 is the normal mode and 1 is contest mode. Each mode gets a freshly built form.
    for (const int dasai : {0, 1}) {
        SCOPED_TRACE(dasai);
        info.dasai = dasai;
        auto form = makeForm();
        QListWidget *list = navigation(*form);
        QStringList captions;
        for (int row = 0; row < list->count(); ++row) {
            const QListWidgetItem *item = list->item(row);
            captions.append(item->text());
            EXPECT_EQ(item->data(TMainForm::IconIndexRole).toInt(), all.indexOf(item->text()));
            EXPECT_FALSE(item->icon().isNull());
        }
        QStringList expected = all;
        // Contest mode drops exactly these two entries and must keep the rest in their order.
        if (dasai == 1) {
            expected.removeAll(u"卖空操作"_s);
            expected.removeAll(u"平仓操作"_s);
        }
        EXPECT_EQ(captions, expected);
    }
    // Spot checks of the contest list: the entries after the dropped ones keep their own pictures.
    info.dasai = 1;
    auto form = makeForm();
    // Worked case: contest row 6 holds all[8], because all[6] and all[7] were removed. Row 11
    // likewise maps to all[13].
    EXPECT_EQ(navigation(*form)->item(6)->text(), u"撤单操作"_s);
    EXPECT_EQ(navigation(*form)->item(6)->data(TMainForm::IconIndexRole).toInt(), 8);
    EXPECT_EQ(navigation(*form)->item(11)->data(TMainForm::IconIndexRole).toInt(), 13);
}

TEST_F(MainFormTest, GroupMenuEnablingFollowsContestAndAdministration)
{
    NS_service::GroupInfo group;
    group.GroupID = u"17"_s;
    group.GroupName = u"价值投资"_s;
    // Each case sets a mode and an admin record, then gives the expected enabled state of the
    // group button and each group-menu action.
    struct Case
    {
        const char *name;
        int dasai;
        std::optional<NS_service::GroupInfo> adminGroup;
        bool button, apply, join, approve, remove, groupInfo, exportData;
    };
    // In contest mode an admin keeps only the button and data export; a user without a group gets
    // nothing.
    const std::vector<Case> cases{
        // The login leaves an empty record in place for a user without a group: not an admin.
        {"normal, empty record", 0, NS_service::GroupInfo{}, true, true, true, false, false, false, false},
        {"normal, no record", 0, std::nullopt, true, true, true, false, false, false, false},
        {"normal, admin", 0, group, true, true, true, true, true, true, true},
        {"contest, empty record", 1, NS_service::GroupInfo{}, false, false, false, false, false, false, false},
        {"contest, admin", 1, group, true, false, false, false, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        info.dasai = c.dasai;
        info.adminGroup = c.adminGroup;
        auto form = makeForm();
        // SpeedButton2 is checked against the table. SpeedButton1, checked below, must be enabled
        // in every case.
        EXPECT_EQ(form->findChild<QToolButton *>(u"SpeedButton2"_s)->isEnabled(), c.button);
        EXPECT_EQ(action(*form, u"申请团队"_s)->isEnabled(), c.apply);
        EXPECT_EQ(action(*form, u"加入团队"_s)->isEnabled(), c.join);
        EXPECT_EQ(action(*form, u"审核批准"_s)->isEnabled(), c.approve);
        EXPECT_EQ(action(*form, u"剔除成员"_s)->isEnabled(), c.remove);
        EXPECT_EQ(action(*form, u"团队信息"_s)->isEnabled(), c.groupInfo);
        EXPECT_EQ(action(*form, u"数据导出"_s)->isEnabled(), c.exportData);
        EXPECT_TRUE(form->findChild<QToolButton *>(u"SpeedButton1"_s)->isEnabled());
    }

    // A name made of blanks is no group either.
    NS_service::GroupInfo blank;
    // An ID made only of spaces must leave data export disabled, the same as the empty record.
    blank.GroupID = u"  "_s;
    info.dasai = 0;
    info.adminGroup = blank;
    EXPECT_FALSE(action(*makeForm(), u"数据导出"_s)->isEnabled());
}

TEST_F(MainFormTest, MenusHoldTheirEntriesInOrder)
{
    auto form = makeForm();
    // Collects the action texts in the order the menu holds them, so a missing entry and a
    // reordered one both fail.
    auto captions = [](QMenu *menu) {
        QStringList result;
        for (const QAction *a : menu->actions()) {
            result.append(a->text());
        }
        return result;
    };
    EXPECT_EQ(captions(form->findChild<QMenu *>(u"PopupMenuSYS"_s)),
              (QStringList{u"设置"_s, u"修改密码"_s, u"退出"_s}));
    EXPECT_EQ(captions(form->findChild<QMenu *>(u"PopupMenuGroup"_s)),
              (QStringList{u"申请团队"_s, u"加入团队"_s, u"审核批准"_s, u"剔除成员"_s, u"团队信息"_s, u"数据导出"_s}));
}

TEST_F(MainFormTest, VipPromptOpensTheVipPageOnlyOnYes)
{
    struct Case
    {
        QString entry;
        QString text;
    };
    // Exact caption-to-text pairs for the question each entry must ask a non-member.
    const QList<Case> cases{
        {u"卖空操作"_s, u"卖空：是指在股票下跌的过程中也能获取收益的一种操作方式，仅限VIP用户使用。是否了解VIP？"_s},
        {u"平仓操作"_s,
         u"无卖空数据，无须平仓。\n卖空是指股票下跌时也可获得收益的一种操作方式，仅限VIP用户使用，是否了解更多？"_s},
    };
    // This is the only page a Yes answer may open.
    config.vipPage = u"http://vip.example.test/join"_s;
    // A pane is opened under this entry first, so the test can check that the prompt leaves the
    // already open pane in place.
    TMainForm::registerFrame(u"持股信息"_s, testFrame());
    TMainForm::registerFrame(u"卖空操作"_s, testFrame());
    TMainForm::registerFrame(u"平仓操作"_s, testFrame());
    for (const Case &c : cases) {
        // Each answer runs on a freshly built form.
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(c.entry.toStdString() + (yes ? " yes" : " no"));
            auto form = makeForm();
            form->show();
            clickEntry(*form, u"持股信息"_s);
            TFrameBase *open = form->currentFrame();
            ASSERT_NE(open, nullptr);
            // The recorders are cleared after the first click, so only the prompt's box and URL
            // count.
            MessageBox::clearShown();
            UrlOpener::clearOpened();
            // The next question box answers with this value instead of waiting for a user.
            MessageBox::setNextAnswer(yes);

            clickEntry(*form, c.entry);

            ASSERT_EQ(MessageBox::shown().size(), 1);
            EXPECT_EQ(MessageBox::shown().first().kind, MessageBox::Kind::Question);
            EXPECT_EQ(MessageBox::shown().first().caption, c.entry);
            EXPECT_EQ(MessageBox::shown().first().text, c.text);
            // With either answer the pane that was open before stays current.
            EXPECT_EQ(form->currentFrame(), open);
            EXPECT_EQ(UrlOpener::opened(), yes ? QStringList{config.vipPage} : QStringList{});
        }
    }

    // A member opens the pane itself, without a question.
    info.huiyuanDengji = 1;
    auto form = makeForm();
    form->show();
    MessageBox::clearShown();
    clickEntry(*form, u"卖空操作"_s);
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_NE(form->currentFrame(), nullptr);
}

TEST_F(MainFormTest, NavigationReplacesThePaneAndClosingShowsTheWelcomePage)
{
    // One pane that keeps its own width and one that stretches, so both sizing rules get
    // exercised.
    TMainForm::registerFrame(u"实时买入"_s, testFrame());
    TMainForm::registerFrame(u"持股信息"_s, testFrame(true));
    auto form = makeForm();
    form->resize(1000, 780);
    form->show();
    QWidget *workspace = form->findChild<QWidget *>(u"Panel_workspace"_s);
    QLabel *image2 = label(*form, u"Image2"_s);
    QLabel *status = label(*form, u"LabelTS"_s);
    ASSERT_TRUE(image2->isVisible());

    clickEntry(*form, u"实时买入"_s);
    QPointer<TFrameBase> first = form->currentFrame();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parentWidget(), workspace);
    // The form hands each pane its observer as host and the LabelTS label as its status control.
    EXPECT_EQ(first->host, form->observer());
    EXPECT_EQ(first->statusControl, status);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(image2->isVisible());
    // The pane sits at (0, 5) inside the workspace, below a 5-pixel top margin.
    EXPECT_EQ(first->pos(), QPoint(0, 5));
    EXPECT_EQ(first->width(), 400); // a pane that does not stretch keeps its width

    // The same entry again gives a fresh pane; the old one is gone before the new one is built.
    clickEntry(*form, u"实时买入"_s);
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(form->currentFrame(), nullptr);
    clickEntry(*form, u"持股信息"_s);
    EXPECT_EQ(TestFrame::created, 3);
    EXPECT_EQ(TestFrame::predecessorGoneAtConstruction, (QList<bool>{true, true, true}));

    // A stretching pane follows the workspace's width.
    EXPECT_EQ(form->currentFrame()->width(), workspace->width() - 2);
    form->resize(1200, 800);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->currentFrame()->width(), workspace->width() - 2);
    EXPECT_EQ(form->currentFrame()->pos(), QPoint(0, 5));

    // An entry without a pane hides Image2 and keeps the open pane.
    TFrameBase *open = form->currentFrame();
    // No factory is registered for this entry, so the click must leave the current pane alone.
    clickEntry(*form, u"交易流水"_s);
    EXPECT_EQ(form->currentFrame(), open);

    // The pane asks to close: ready text, pane gone, the welcome page and Image2 back.
    status->clear();
    QPointer<TFrameBase> closing = form->currentFrame();
    // The call goes through the pane's own host, the way a pane asks to close itself.
    closing->host->CloseFrame();
    EXPECT_EQ(form->currentFrame(), nullptr);
    EXPECT_EQ(status->text(), u"→明沼模拟炒股操作提示:就绪"_s);
    EXPECT_TRUE(image2->isVisible());
    EXPECT_TRUE(label(*form, u"StaticText1"_s)->isVisible());
    // CloseFrame only schedules the pane's deletion. The QPointer turns null after the deferred
    // deletes are flushed.
    processDeferredDeletes();
    EXPECT_TRUE(closing.isNull());

    // Closing the window destroys the pane it shows.
    clickEntry(*form, u"实时买入"_s);
    QPointer<TFrameBase> last = form->currentFrame();
    // The exit action hides the window and destroys the shown pane at once, with no flush needed.
    action(*form, u"退出"_s)->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(last.isNull());
}

TEST_F(MainFormTest, AccountSearchReplacesTheCallingPaneOnlyAfterItsHandler)
{
    TMainForm::registerFrame(u"高手收藏"_s, testFrame());
    auto form = makeForm();
    form->show();
    clickEntry(*form, u"高手收藏"_s);
    QPointer<TFrameBase> caller = form->currentFrame();
    ASSERT_NE(caller, nullptr);

    // This is called through the pane's host, as from its own handler. Since the caller is still
    // executing, the form must defer its deletion until control returns.
    caller->host->ShowAccountSearch({}, u"someone"_s);
    EXPECT_FALSE(caller.isNull()); // the caller is still running its handler
    processDeferredDeletes();
    EXPECT_TRUE(caller.isNull());
    ASSERT_NE(form->currentFrame(), nullptr);
    // The count of 2 is the caller plus its replacement. The registered factory is the only one in
    // this test, so the replacement came from it too.
    EXPECT_EQ(TestFrame::created, 2);
}

TEST_F(MainFormTest, KeyboardAndEmptySelectionOnTheNavigationList)
{
    TMainForm::registerFrame(u"帐户信息"_s, testFrame());
    auto form = makeForm();
    form->show();
    QListWidget *list = navigation(*form);

    // Nothing selected: nothing happens, not even hiding Image2.
    list->clearSelection();
    // The click slot is called directly. With no selection it must neither open a pane nor hide
    // Image2.
    form->ListView_leftClick();
    EXPECT_EQ(form->currentFrame(), nullptr);
    EXPECT_TRUE(label(*form, u"Image2"_s)->isVisible());

    // Return on the current row must open the pane just as a click does. That needs the list to
    // hold focus and a current row.
    list->setFocus();
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_NE(form->currentFrame(), nullptr);
}

TEST_F(MainFormTest, CaptionNamesServerOrContestAndTheHotline)
{
    config.supportTelephone = u"021-5555"_s;
    auto normal = makeForm();
    // Worked caption: product name + version, then the server, then the hotline, joined by em-dash
    // separators.
    EXPECT_EQ(normal->windowTitle(), u"明沼模拟炒股软件2012 标准版3.2.0——华东站点——客服热线：021-5555"_s);

    info.dasai = 1;
    info.dasaiInfo = u"第三届高校模拟大赛"_s;
    auto contest = makeForm();
    // In contest mode the caption is just dasaiInfo and the hotline. The product, version and
    // server are dropped.
    EXPECT_EQ(contest->windowTitle(), u"第三届高校模拟大赛——客服热线：021-5555"_s);
}

TEST_F(MainFormTest, WindowCannotShrinkBelowItsMinimum)
{
    auto form = makeForm();
    // The minimum is 980x760. A resize to 600x400 is clamped, so both dimensions stay at or above
    // it.
    EXPECT_EQ(form->minimumSize(), QSize(980, 760));
    form->show();
    form->resize(600, 400);
    EXPECT_GE(form->width(), 980);
    EXPECT_GE(form->height(), 760);
}

TEST_F(MainFormTest, WelcomePageTextsAndLinks)
{
    // The extension is appended to the phone number after "转", as the StaticText2 check shows.
    config.supportTelephone = u"400-600-8780"_s;
    config.supportExtension = u"801"_s;
    config.contestContact = u"12345"_s;
    config.webSite = u"http://site.example.test/"_s;
    config.quotesPageBase = u"http://quotes.example.test/q/"_s;
    config.chatPage = u"http://chat.example.test/"_s;
    config.brokerPage = u"https://broker.example.test/open"_s;
    config.groupApplicationPage = u"http://site.example.test/tdsq.html"_s;
    auto form = makeForm();
    form->show();

    EXPECT_EQ(label(*form, u"StaticText1"_s)->text(), u"欢迎登录明沼模拟炒股软件，使用过程中有任何疑问请联系客服。"_s);
    EXPECT_EQ(label(*form, u"StaticText2"_s)->text(), u"方式：（电话）400-600-8780转801"_s);
    EXPECT_EQ(label(*form, u"StaticText13"_s)->text(), u"比赛：明沼网可免费提供比赛支持，如有需要请联系（QQ）12345"_s);
    EXPECT_EQ(label(*form, u"Label1"_s)->text(), u"股票入门  "_s);
    EXPECT_EQ(label(*form, u"Label_gonggao0"_s)->text(), u"公告："_s);

    // Expected targets: Label1 to Label9 are paths appended to webSite, except Label5, which opens
    // quotesPageBase exactly. The two images open the chat and broker pages.
    const QList<std::pair<QString, QString>> links{
        {u"Label1"_s, u"http://site.example.test/zhuanti/index_zqjx.html"_s},
        {u"Label2"_s, u"http://site.example.test/List_259.shtml"_s},
        {u"Label3"_s, u"http://site.example.test/List_261.shtml"_s},
        {u"Label4"_s, u"http://site.example.test/Data/List_01.html"_s},
        {u"Label5"_s, u"http://quotes.example.test/q/"_s},
        {u"Label6"_s, u"http://site.example.test/List_39.shtml"_s},
        {u"Label7"_s, u"http://site.example.test/List_46.shtml"_s},
        {u"Label8"_s, u"http://site.example.test/List_44.shtml"_s},
        {u"Label9"_s, u"http://site.example.test/List_50.shtml"_s},
        {u"Image2"_s, u"http://chat.example.test/"_s},
        {u"Image3"_s, u"https://broker.example.test/open"_s},
    };
    for (const auto &[name, page] : links) {
        SCOPED_TRACE(name.toStdString());
        UrlOpener::clearOpened();
        QTest::mouseClick(label(*form, name), Qt::LeftButton);
        EXPECT_EQ(UrlOpener::opened(), QStringList{page});
    }

    // The links are reachable from the keyboard too.
    UrlOpener::clearOpened();
    // The key is sent straight to the label, so the label itself must handle Return.
    QTest::keyClick(label(*form, u"Label2"_s), Qt::Key_Return);
    EXPECT_EQ(UrlOpener::opened(), QStringList{u"http://site.example.test/List_259.shtml"_s});

    UrlOpener::clearOpened();
    // This menu entry opens groupApplicationPage instead of a dialog.
    action(*form, u"申请团队"_s)->trigger();
    EXPECT_EQ(UrlOpener::opened(), QStringList{config.groupApplicationPage});

    // Hovering turns a link red, leaving turns it blue again.
    QLabel *link = label(*form, u"Label4"_s);
    // Enter and Leave events are sent directly, so no real pointer movement is needed on the
    // offscreen platform.
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(link, &enter);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(link, &leave);
    EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
}

TEST_F(MainFormTest, ViewerStartFailureReportsLostQuotes)
{
    auto form = makeForm();
    // Timer_stock is the timer that adopts the viewer's window once the viewer has started.
    auto *stockTimer = form->findChild<QTimer *>(u"Timer_stock"_s);
    // The next program start reports failure.
    ProgramStarter::setNextResult(false);
    // Called directly instead of waiting for the timer. It must try to start quoteview from the
    // program folder.
    form->Timer2Timer();
    EXPECT_EQ(ProgramStarter::started(), QStringList{u"/opt/simtrader/quoteview"_s});
    ASSERT_EQ(MessageBox::shown().size(), 1);
    EXPECT_EQ(MessageBox::shown().first().kind, MessageBox::Kind::Information);
    EXPECT_EQ(MessageBox::shown().first().text, u"行情丢失"_s);
    // After a failed start both timers must be stopped and an information box shown.
    EXPECT_FALSE(stockTimer->isActive());
    EXPECT_FALSE(form->findChild<QTimer *>(u"Timer2"_s)->isActive());

    // Started: the adoption timer runs; without X11 it leaves the panel empty and quiet.
    MessageBox::clearShown();
    auto started = makeForm();
    started->Timer2Timer();
    EXPECT_TRUE(MessageBox::shown().isEmpty());
    EXPECT_TRUE(started->findChild<QTimer *>(u"Timer_stock"_s)->isActive());
    // On the offscreen platform there is no X11 window to adopt, so the stock panel must stay
    // without child widgets and show no box.
    started->Timer_stockTimer();
    EXPECT_TRUE(started->findChild<QWidget *>(u"Panel_stock"_s)->findChildren<QWidget *>().isEmpty());
}

TEST_F(MainFormTest, NewsProgramStartsOnTheEighthTick)
{
    auto form = makeForm();
    // start() must arm Timer1 at 10000 ms.
    form->start();
    auto *timer1 = form->findChild<QTimer *>(u"Timer1"_s);
    EXPECT_EQ(timer1->interval(), 10000);
    ASSERT_TRUE(timer1->isActive());
    // Ticks 1 to 7 only count down. The eighth tick, about 80 s after start, starts the news
    // program and stops the timer.
    for (int tick = 1; tick <= 7; ++tick) {
        form->Timer1Timer();
    }
    EXPECT_TRUE(ProgramStarter::started().isEmpty());
    form->Timer1Timer();
    EXPECT_EQ(ProgramStarter::started(), QStringList{u"/opt/simtrader/lumoranews"_s});
    EXPECT_FALSE(timer1->isActive());
}

TEST_F(MainFormTest, MenuDialogsOpenModallyAndAreFreedWhenClosed)
{
    QPointer<QDialog> made;
    // The factory keeps the dialog in a QPointer, which turns null once the dialog is deleted.
    // That null is how the test sees the form freed it.
    TMainForm::registerDialog(u"团队信息"_s, [&made](QWidget *owner, Option::AppContext &) {
        made = new QDialog(owner);
        return made.data();
    });
    // A non-empty admin group record, needed because the group-info entry is enabled only for an
    // admin.
    info.adminGroup = NS_service::GroupInfo{u"17"_s, u"价值投资"_s, {}, {}, 3};
    auto form = makeForm();
    form->show();
    action(*form, u"团队信息"_s)->trigger();
    ASSERT_FALSE(made.isNull());
    EXPECT_TRUE(made->isVisible());
    EXPECT_TRUE(made->isModal());
    EXPECT_EQ(made->parentWidget(), form.get());
    // Closing the dialog must lead to its deletion. The pointer is checked only after the deferred
    // deletes are flushed.
    made->reject();
    processDeferredDeletes();
    EXPECT_TRUE(made.isNull());

    // Entries without a dialog do nothing.
    action(*form, u"设置"_s)->trigger();
    EXPECT_TRUE(form->findChildren<QDialog *>().isEmpty());
}

TEST_F(MainFormTest, PasswordChangeOpensTheServersPageAndFailsSilently)
{
    // A local server holding one account, so the password change can succeed against it.
    SimServerFixture server;
    server.addUser(u"tester"_s, u"secret1"_s);
    NS_service::ServerInfo here;
    here.name = u"本机"_s;
    here.url = server.url();
    // setCurrentServer reports whether it accepted the server. The test stops if it did not.
    ASSERT_TRUE(info.setCurrentServer(here));
    info.password = u"secret1"_s;
    auto form = makeForm();
    action(*form, u"修改密码"_s)->trigger();
    ASSERT_EQ(UrlOpener::opened().size(), 1);
    // On success, the page that opens must lie under the local server's base address.
    EXPECT_TRUE(UrlOpener::opened().first().startsWith(server.base())) << UrlOpener::opened().first().toStdString();

    // A refusal and an unreachable server show nothing and open nothing.
    UrlOpener::clearOpened();
    info.password = u"wrong"_s;
    action(*form, u"修改密码"_s)->trigger();
    // The same address the fixture uses for its default, unreachable server.
    here.url = u"http://127.0.0.1:1/webservice/service.asmx"_s;
    ASSERT_TRUE(info.setCurrentServer(here));
    action(*form, u"修改密码"_s)->trigger();
    EXPECT_TRUE(UrlOpener::opened().isEmpty());
    EXPECT_TRUE(MessageBox::shown().isEmpty());
}

} // namespace

namespace {

// A sell pane as tall as the real one, with its holdings list along the bottom.
class ListPane : public TFrameBase
{
public:
    // Sized at 710x304, the height of the tallest pane. Its list spans y 160 to 300, so it ends 4
    // pixels inside the pane.
    ListPane(QWidget *panel, Observer *host, QLabel *status, Option::AppContext &context)
        : TFrameBase(panel, host, status, context)
    {
        setMinimumSize(710, 304);
        resize(710, 304);
        // The list has 8 rows and 9 columns.
        auto *list = new QTableWidget(8, 9, this);
        list->setObjectName(u"ListView_holdings"_s);
        list->setGeometry(8, 160, 690, 140);
    }
};

// Whether the widget's whole rectangle lies inside the window.
bool insideWindow(const QWidget *widget)
{
    // Maps the widget's origin into window coordinates and checks the widget's full rectangle
    // against the window's. A widget that reaches past the window edge fails even if a parent
    // clips it.
    const QRect inWindow(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    return widget->window()->rect().contains(inWindow);
}

class WorkAreaTest : public MainFormTest
{
protected:
    // Every work-area test gets ListPane registered under this entry, on top of the base fixture's
    // setup.
    void SetUp() override
    {
        MainFormTest::SetUp();
        TMainForm::registerFrame(u"实时卖出"_s,
                                 [](QWidget *panel, Observer *host, QLabel *status, Option::AppContext &context) {
                                     return new ListPane(panel, host, status, context);
                                 });
    }

    static QWidget *panel(TMainForm &form, const QString &name) { return form.findChild<QWidget *>(name); }

    // Every navigation row and the pane's whole list show inside the window.
    static void expectAllVisible(TMainForm &form)
    {
        // Each row's rectangle must lie inside the viewport, so no navigation row is cut off or
        // scrolled out of view.
        QListWidget *list = navigation(form);
        for (int row = 0; row < list->count(); ++row) {
            EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(row))))
                << "navigation row " << row;
        }
        EXPECT_TRUE(insideWindow(list));
        const auto *holdings = form.findChild<QTableWidget *>(u"ListView_holdings"_s);
        ASSERT_NE(holdings, nullptr);
        EXPECT_TRUE(insideWindow(holdings));
        // The pane's bottom edge is inside the work area, so no part of the list is cut off.
        const QWidget *workspace = panel(form, u"Panel_workspace"_s);
        // 304 is ListPane's height. With the pane at top 5, for example, the workspace must be at
        // least 309 pixels tall.
        EXPECT_LE(form.currentFrame()->geometry().top() + 304, workspace->height());
    }
};

TEST_F(WorkAreaTest, WorkAreaHoldsTheNavigationAndTheTallestPaneAtEverySize)
{
    // Three window sizes, from large down to the minimum allowed size.
    for (const QSize size : {QSize(1600, 1000), QSize(1280, 800), QSize(980, 760)}) {
        SCOPED_TRACE(size.width());
        auto form = makeForm();
        form->show();
        form->resize(size);
        clickEntry(*form, u"实时卖出"_s);
        QCoreApplication::processEvents();
        ASSERT_NE(form->currentFrame(), nullptr);
        expectAllVisible(*form);
        // The quotes panel keeps the rest, never less than 120.
        EXPECT_GE(panel(*form, u"Panel_stock"_s)->height(), 120);
    }
    // Growing the window gives the room to the quotes panel; the work area keeps its height.
    auto form = makeForm();
    form->show();
    form->resize(980, 760);
    clickEntry(*form, u"实时卖出"_s);
    QCoreApplication::processEvents();
    // Worked case: growing the height from 760 to 1000 adds 240 pixels. All of them must go to
    // Panel_stock, while Panel_main keeps its height.
    const int work = panel(*form, u"Panel_main"_s)->height();
    const int quotes = panel(*form, u"Panel_stock"_s)->height();
    form->resize(980, 1000);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel(*form, u"Panel_main"_s)->height(), work);
    EXPECT_EQ(panel(*form, u"Panel_stock"_s)->height(), quotes + 240);
}

TEST_F(WorkAreaTest, SplitterPositionIsRememberedAndRestored)
{
    // The user drags the splitter 100 px up: the work area grows by 100 and is kept at closing.
    int chosen = 0;
    {
        auto form = makeForm();
        form->show();
        form->resize(1600, 1000);
        QCoreApplication::processEvents();
        // handle(1) is the handle between the splitter's first and second widgets.
        auto *splitter = form->findChild<QSplitter *>(u"Splitter1"_s);
        const int before = panel(*form, u"Panel_main"_s)->height();
        QSplitterHandle *handle = splitter->handle(1);
        const QPoint grip = handle->rect().center();
        // Press, move and release all go to the handle itself, the way a real drag does.
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        QTest::mouseMove(handle, grip - QPoint(0, 100));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(0, 100));
        chosen = panel(*form, u"Panel_main"_s)->height();
        ASSERT_EQ(chosen, before + 100);
        // Closing saves the height, and the form is destroyed at the end of this scope.
        form->close();
    }
    // The height is stored as a decimal string under WorkAreaHeight in the per-user settings,
    // which SetUp redirected into the test's folder.
    EXPECT_EQ(Option::RegistryValues::read(Option::RegistryValues::Name::WorkAreaHeight), QString::number(chosen));
    auto again = makeForm();
    again->show();
    again->resize(1600, 1000);
    QCoreApplication::processEvents();
    // A new form at the same window size must restore exactly the stored height.
    EXPECT_EQ(panel(*again, u"Panel_main"_s)->height(), chosen);
}

TEST_F(WorkAreaTest, RememberedHeightsOutsideTheWindowsRoomAreBounded)
{
    // Too small or unreadable: the work area keeps what it needs; too large: the quotes keep 120.
    const struct
    {
        QString stored;
        bool quotesAtMinimum;
    } cases[] = {{u"10"_s, false}, {u"abc"_s, false}, {u"-300"_s, false}, {u""_s, false}, {u"99999"_s, true}};
    int defaultHeight = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        Option::RegistryValues::write(Option::RegistryValues::Name::WorkAreaHeight, c.stored);
        auto form = makeForm();
        form->show();
        form->resize(980, 760);
        clickEntry(*form, u"实时卖出"_s);
        QCoreApplication::processEvents();
        expectAllVisible(*form);
        const int quotes = panel(*form, u"Panel_stock"_s)->height();
        if (c.quotesAtMinimum) {
            EXPECT_EQ(quotes, 120);
        } else {
            // The first fallback case records the default height, and every later fallback case
            // must match it.
            if (defaultHeight == 0) {
                defaultHeight = quotes;
            }
            EXPECT_EQ(quotes, defaultHeight);
            EXPECT_GT(quotes, 120);
        }
    }
}

TEST_F(MainFormTest, StatusLineShowsTheWholeTextWithTheTextAsItsTip)
{
    auto form = makeForm();
    form->show();
    form->resize(980, 760);
    QCoreApplication::processEvents();
    QLabel *status = label(*form, u"LabelTS"_s);
    // No announcement: its area gives its room to the status line.
    EXPECT_FALSE(label(*form, u"Label_gonggao0"_s)->isVisible());
    // With the announcement hidden at a window width of 980, the status line must get at least 900
    // pixels.
    EXPECT_GE(status->width(), 900);
    for (const QString &text : {u"→明沼模拟炒股操作提示:浦发银行 600000: 以10.56价格卖出1000股，交易成功。"_s,
                                u"→明沼模拟炒股操作提示:浦发银行 600000: 以10.56价格卖出1000股，下单成功。"_s}) {
        status->setText(text);
        QCoreApplication::processEvents();
        // The text's full advance fits the label's contents, so nothing is elided.
        EXPECT_LE(status->fontMetrics().horizontalAdvance(text), status->contentsRect().width());
        // The tooltip event is sent directly. Afterwards the label's toolTip must equal the text
        // it shows.
        QHelpEvent tip(QEvent::ToolTip, QPoint(5, 5), status->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(status, &tip);
        EXPECT_EQ(status->toolTip(), text);
    }
    // A text longer than the bar does not widen the window.
    status->setText(QString(400, u'长'));
    QCoreApplication::processEvents();
    EXPECT_EQ(form->width(), 980);
}

TEST_F(MainFormTest, ImageButtonsShowAFocusMark)
{
    auto form = makeForm();
    form->show();
    // Focus changes only show on an active window, so the test waits for activation first.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    for (const QString &name : {u"SpeedButton1"_s, u"SpeedButton2"_s}) {
        SCOPED_TRACE(name.toStdString());
        auto *button = form->findChild<QToolButton *>(name);
        navigation(*form)->setFocus();
        // The button is grabbed without focus and again with tab focus. The two images must
        // differ, which shows a focus mark was drawn.
        const QImage plain = button->grab().toImage();
        button->setFocus(Qt::TabFocusReason);
        const QImage marked = button->grab().toImage();
        EXPECT_NE(plain, marked);
    }
}

} // namespace
