// The plug-in table: which libraries are loaded and set up, where their buttons and side entries go,
// which plug-in an entry calls, and when a download starts.
#include "PluginHost.h"
#include "PlugInCall.h"
#include "THttpGetThread.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>

#include <dlfcn.h>

using namespace Qt::StringLiterals;

namespace {

// File names of the built test plug-ins; install copies each from TEST_PLUGIN_DIR into the plug-in
// folder, and the lists handed to the host name them in this plain form.
const QString Two = u"testplugin_two.so"_s;
const QString One = u"testplugin_one.so"_s;
const QString Type2 = u"testplugin_type2.so"_s;

class PluginHostTest : public ::testing::Test
{
protected:
    // Builds the surface the host draws on. The panel is a 900 x 43 strip across the top, and
    // buttons() finds plug-in buttons among its direct children. The side list is an icon-mode
    // list on the right that receives the side entries.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_window.resize(900, 600);
        m_panel = new QWidget(&m_window);
        m_panel->setObjectName(u"PanelMenu"_s);
        m_panel->setGeometry(0, 0, 900, 43);
        m_side = new QListWidget(&m_window);
        m_side->setViewMode(QListView::IconMode);
        m_side->setGeometry(780, 50, 113, 500);
    }

    // Each test destroys its host before this runs, so closing the fixture's own handles here
    // drops the last references the test holds.
    void TearDown() override
    {
        for (const auto &[name, handle] : m_libraries) {
            dlclose(handle);
        }
    }

    // Puts a built test plug-in into the plug-in folder and holds it open beside the host, so its call
    // counts outlive the host's unloading.
    void install(const QString &name)
    {
        const QString target = m_dir.filePath(name);
        ASSERT_TRUE(QFile::copy(QStringLiteral(TEST_PLUGIN_DIR) + u'/' + name, target)) << name.toStdString();
        void *handle = dlopen(QFile::encodeName(target).constData(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        m_libraries[name] = handle;
    }
    // Asks the plug-in's exported SampleCount for the named counter, through the fixture's own
    // handle. Returns -1 when the symbol is absent, so a plug-in without counters fails the
    // comparison instead of crashing. m_libraries.at throws for a name that was never installed.
    int count(const QString &name, const char *what)
    {
        using Count = qint32 (*)(const char *);
        auto function = reinterpret_cast<Count>(dlsym(m_libraries.at(name), "SampleCount"));
        return function ? function(what) : -1;
    }

    // The service lambdas capture this and read m_listFails and m_infos at call time, so a test
    // can change them between load() and checkVersions(). Each info query appends its identifier
    // to m_asked in call order. An identifier with no entry in m_infos answers nullopt, which
    // stands for a failed query.
    std::unique_ptr<PluginHost> makeHost(const QStringList &libraries, const QStringList &identifiers)
    {
        PluginHost::Service service;
        service.list = [this, libraries, identifiers]() -> std::optional<NS_service::PluginList> {
            if (m_listFails) {
                return std::nullopt;
            }
            NS_service::PluginList list;
            list.ret = true;
            list.lst = libraries;
            list.CLSDlst = identifiers;
            return list;
        };
        service.info = [this](const QString &clsd) -> std::optional<NS_service::PluginInfo> {
            m_asked.append(clsd);
            const auto found = m_infos.find(clsd);
            if (found == m_infos.end()) {
                return std::nullopt;
            }
            return found->second;
        };
        // The plug-in folder is the temporary directory, and the host's gp.ini is placed inside
        // it.
        return std::make_unique<PluginHost>(PluginHost::Surface{m_panel, &m_window, nullptr, m_side}, m_dir.path(),
                                            m_dir.filePath(u"gp.ini"_s), service);
    }

    // An answer whose download can never connect: port 1 on loopback refuses.
    static NS_service::PluginInfo infoFor(const QString &clsd, qint32 version)
    {
        NS_service::PluginInfo info;
        info.clsd = clsd;
        info.ret = true;
        info.ver = version;
        // FileNameList and FileNameList_download are paired by position: one target name per
        // download address.
        info.FileNameList = QStringList{u"lib.so"_s};
        info.FileNameList_download = QStringList{u"http://127.0.0.1:1/lib.so.z"_s};
        return info;
    }

    QList<QToolButton *> buttons() const { return m_panel->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly); }

    QTemporaryDir m_dir;
    QWidget m_window;
    QWidget *m_panel = nullptr;
    QListWidget *m_side = nullptr;
    // Keyed by plug-in file name; each value is the test's own dlopen handle, independent of the
    // host's.
    std::map<QString, void *> m_libraries;
    std::map<QString, NS_service::PluginInfo> m_infos;
    QStringList m_asked;
    bool m_listFails = false;
};

// Three buttons from two plug-ins sit 64 apart (60 wide plus a 4-pixel gap), starting at 215 and
// continuing from one plug-in to the next: 215, 279, 343. The lefts are sorted because
// findChildren gives no layout order.
TEST_F(PluginHostTest, ButtonsFollowEachOtherFromTheFirstLeftAcrossPlugins)
{
    install(Two);
    install(One);
    auto host = makeHost({Two, One}, {u"{two}"_s, u"{one}"_s});
    host->load();

    ASSERT_EQ(host->slotCount(), 2);
    QList<int> lefts;
    for (QToolButton *button : buttons()) {
        lefts.append(button->x());
        EXPECT_EQ(button->y(), 4);
        EXPECT_EQ(button->size(), QSize(60, 35));
    }
    std::sort(lefts.begin(), lefts.end());
    EXPECT_EQ(lefts, (QList<int>{215, 279, 343}));
    EXPECT_FALSE(buttons().first()->toolTip().isEmpty());
    EXPECT_TRUE(host->slot(0)->buttons.at(1)->toolTip().isEmpty());

    // A click reaches the plug-in with the button's own index.
    host->slot(1)->buttons.at(0)->click();
    // The ".index" counter holds the index the plug-in last received, here the first button's 0.
    EXPECT_EQ(count(One, "GIOnClickDO"), 1);
    EXPECT_EQ(count(One, "GIOnClickDO.index"), 0);
    EXPECT_EQ(count(Two, "GIOnClickDO"), 0);

    host->unload();
    EXPECT_TRUE(buttons().isEmpty());
    EXPECT_EQ(count(Two, "GIUnInit"), 1);
    EXPECT_EQ(count(One, "GIUnInit"), 1);
}

// The first plug-in offers ten images but only seven get entries (indexes 0, 2, 3, 4, 6, 7, 8);
// the second gets 0 and 2. Each entry stores its own plug-in's index in IndexRole, so skipped
// images leave gaps rather than renumbering.
TEST_F(PluginHostTest, TenSideImagesButOnlySevenEntriesEachCallingItsOwnPlugin)
{
    install(Two);
    install(One);
    auto host = makeHost({Two, One}, {u"{two}"_s, u"{one}"_s});
    host->load();

    EXPECT_EQ(host->sideImages().size(), 13); // ten of the first, three of the second
    QList<int> indexes;
    QStringList captions;
    for (int row = 0; row < m_side->count(); ++row) {
        indexes.append(m_side->item(row)->data(PluginHost::IndexRole).toInt());
        captions.append(m_side->item(row)->text());
    }
    EXPECT_EQ(indexes, (QList<int>{0, 2, 3, 4, 6, 7, 8, 0, 2}));
    EXPECT_EQ(captions.mid(0, 3), (QStringList{u"今日热点"_s, u"行业板块"_s, u"涨幅排行"_s}));

    // The second plug-in's entry for its index 2 calls that plug-in with 2, the first one not at all.
    QListWidgetItem *last = m_side->item(m_side->count() - 1);
    m_side->setCurrentItem(last);
    QTest::mouseClick(m_side->viewport(), Qt::LeftButton, {}, m_side->visualItemRect(last).center());
    EXPECT_EQ(count(One, "GIOnClickDO_R"), 1);
    EXPECT_EQ(count(One, "GIOnClickDO_R.index"), 2);
    EXPECT_EQ(count(Two, "GIOnClickDO_R"), 0);

    host->unload();
    EXPECT_EQ(m_side->count(), 0);
}

// The type-two library stays loaded without GIInit and adds no buttons or entries. Destroying the
// host without calling unload() still calls its GIUnInit once.
TEST_F(PluginHostTest, TypeTwoStaysLoadedWithoutSetUpAndIsStillShutDown)
{
    install(Type2);
    auto host = makeHost({Type2}, {u"{type2}"_s});
    host->load();

    ASSERT_NE(host->slot(0), nullptr);
    EXPECT_TRUE(host->slot(0)->isLoaded());
    EXPECT_EQ(count(Type2, "GIInit"), 0);
    EXPECT_TRUE(buttons().isEmpty());
    EXPECT_EQ(m_side->count(), 0);

    host.reset();
    EXPECT_EQ(count(Type2, "GIUnInit"), 1);
}

// An absolute path and a ../ path both leave a null slot at their position, so slotCount stays 3
// and the plain name keeps slot 2.
TEST_F(PluginHostTest, OnlyPlainNamesInThePluginFolderAreLoaded)
{
    install(One);
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::copy(QStringLiteral(TEST_PLUGIN_DIR) + u"/"_s + Two, elsewhere.filePath(Two)));
    // The assertion makes sure the relative path really climbs out of the plug-in folder, so the
    // test checks escaping rather than a plain name.
    const QString sideways = QDir(m_dir.path()).relativeFilePath(elsewhere.filePath(Two));
    ASSERT_TRUE(sideways.startsWith(u"../"_s));
    auto host = makeHost({elsewhere.filePath(Two), sideways, One}, {u"{a}"_s, u"{b}"_s, u"{one}"_s});
    host->load();

    ASSERT_EQ(host->slotCount(), 3);
    EXPECT_EQ(host->slot(0), nullptr);
    EXPECT_EQ(host->slot(1), nullptr);
    EXPECT_NE(host->slot(2), nullptr);
    EXPECT_TRUE(m_asked.isEmpty()); // refused names are not downloaded either
    EXPECT_EQ(buttons().size(), 1);
}

// A failed list, and a list with one library against two identifiers, both give zero slots. The
// first host is destroyed before the second is made so only one host holds the panel.
TEST_F(PluginHostTest, FailedListOrUnequalListsMeanNoPlugins)
{
    install(One);
    m_listFails = true;
    auto failing = makeHost({One}, {u"{one}"_s});
    failing->load();
    EXPECT_EQ(failing->slotCount(), 0);
    failing.reset();

    m_listFails = false;
    auto unequal = makeHost({One}, {u"{one}"_s, u"{extra}"_s});
    unequal->load();
    EXPECT_EQ(unequal->slotCount(), 0);
    EXPECT_TRUE(buttons().isEmpty());
}

// {gone} has no answer, so its slot is skipped. {later} answers with a download that starts and
// fails, because port 1 refuses. {one} is already present, so it is not queried.
TEST_F(PluginHostTest, MissingPluginIsDownloadedAndAFailedQuerySkipsOnlyItsEntry)
{
    install(One);
    m_infos[u"{later}"_s] = infoFor(u"{later}"_s, 1);
    auto host = makeHost({u"gone.so"_s, u"later.so"_s, One}, {u"{gone}"_s, u"{later}"_s, u"{one}"_s});
    host->load();

    EXPECT_EQ(m_asked, (QStringList{u"{gone}"_s, u"{later}"_s}));
    EXPECT_EQ(host->slot(0), nullptr);
    EXPECT_EQ(host->slot(1), nullptr);
    EXPECT_NE(host->slot(2), nullptr); // loading went on past the failed query
    EXPECT_EQ(host->downloads().size(), 1);
    host->unload(); // joins the download
    EXPECT_TRUE(host->downloads().isEmpty());
}

// load() queries nothing for libraries already present. checkVersions() queries each one in list
// order and downloads only when the answer's version is higher. Equal versions, 3 against 3 and 5
// against 5, start nothing; 6 against 5 starts one.
TEST_F(PluginHostTest, VersionCheckDownloadsOnlyNewerPlugins)
{
    install(Two); // version 3
    install(One); // version 5
    m_infos[u"{two}"_s] = infoFor(u"{two}"_s, 3);
    m_infos[u"{one}"_s] = infoFor(u"{one}"_s, 6);
    auto host = makeHost({Two, One}, {u"{two}"_s, u"{one}"_s});
    host->load();
    ASSERT_TRUE(m_asked.isEmpty());

    m_infos[u"{one}"_s].ver = 5;
    host->checkVersions();
    EXPECT_EQ(m_asked, (QStringList{u"{two}"_s, u"{one}"_s}));
    EXPECT_TRUE(host->downloads().isEmpty());

    m_infos[u"{one}"_s].ver = 6;
    m_infos.erase(u"{two}"_s); // a failed query skips that plug-in only
    host->checkVersions();
    EXPECT_EQ(host->downloads().size(), 1);
}

// The first callback counts about-box requests and the second is a no-op. Both are set before
// load().
TEST_F(PluginHostTest, CallbacksReachTheWindow)
{
    install(Two);
    auto host = makeHost({Two}, {u"{two}"_s});
    int aboutShown = 0;
    host->setCallbacks([&aboutShown] { return ++aboutShown; }, [] {});
    host->load();
    // The sample's second button asks for the about box.
    host->slot(0)->buttons.at(1)->click();
    EXPECT_EQ(aboutShown, 1);
}

} // namespace
