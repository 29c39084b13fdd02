// The real quoteview under Xvfb: its untitled window at the origin, the configured page or the offline page
// from its plug-in folder, the one message when that folder cannot be made, redrawing after a resize to
// 1 x 1, and its end when its window goes.
#include "ViewerProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace viewertest;

namespace {

constexpr QRgb pageBlue = qRgb(0x33, 0x66, 0xcc);
constexpr QRgb cornerRed = qRgb(0xee, 0x11, 0x22);
constexpr QRgb handGreen = qRgb(0x22, 0xcc, 0x44);

// A page the test can recognise: blue all over, a red square fixed in the bottom-right corner.
const QByteArray markedPage = "<!DOCTYPE html><html><body style=\"margin:0;background:#3366cc\">"
                              "<div style=\"position:fixed;right:0;bottom:0;width:40px;height:40px;"
                              "background:#ee1122\"></div></body></html>";

class QuoteViewProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"xcb"_s) {
            GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb)";
        }
        ASSERT_TRUE(dir.isValid());
        QFile page(dir.filePath(u"page.html"_s));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(markedPage);
    }

    QString pageUrl() const { return QUrl::fromLocalFile(dir.filePath(u"page.html"_s)).toString(); }

    // The viewer's main window: its one viewable window that is no dialog.
    static xcb_window_t mainWindowOf(qint64 pid)
    {
        for (const xcb_window_t window : windowsOf(pid)) {
            if (!isDialog(window)) {
                return window;
            }
        }
        return XCB_WINDOW_NONE;
    }

    static xcb_window_t waitForMainWindow(qint64 pid)
    {
        xcb_window_t window = XCB_WINDOW_NONE;
        waitFor([&] { return (window = mainWindowOf(pid)) != XCB_WINDOW_NONE; });
        return window;
    }

    QTemporaryDir dir;
    QString folder = dir.filePath(u"program"_s);
};

TEST_F(QuoteViewProcessTest, ShowsThePageInAnUntitledWindowAtTheOriginAndRedrawsAfterResizing)
{
    ASSERT_TRUE(install(folder, pageUrl()));
    ViewerProcess viewer(folder);
    ASSERT_TRUE(viewer.start());
    const xcb_window_t window = waitForMainWindow(viewer.processId());
    ASSERT_NE(window, XCB_WINDOW_NONE) << viewer.errorOutput().toStdString();
    QString kind;
    ASSERT_TRUE(viewer.waitForPage(&kind)) << viewer.errorOutput().toStdString();
    EXPECT_EQ(kind, u"loaded"_s);

    EXPECT_EQ(geometryOf(window).topLeft(), QPoint(0, 0));
    EXPECT_EQ(titleOf(window), QString());
    EXPECT_EQ(windowsOf(viewer.processId()).size(), 1) << "no message box on a clean start";
    EXPECT_TRUE(QFileInfo(folder + u"/localStorage"_s).isDir());
    EXPECT_GT(QFileInfo(folder + u"/plugins/offline.html"_s).size(), 0);

    EXPECT_TRUE(waitFor([&] { return coverage(grab(window), pageBlue) > 0.5; })) << "the page was not drawn";

    // Down to one pixel and back up to a new size: the page is drawn again at that size, its corner square
    // in the new corner.
    resizeWindow(window, 1, 1);
    ASSERT_TRUE(waitFor([&] { return geometryOf(window).size() == QSize(1, 1); }));
    resizeWindow(window, 700, 300);
    ASSERT_TRUE(waitFor([&] { return geometryOf(window).size() == QSize(700, 300); }));
    const auto drawnAtNewSize = [&] {
        const QImage image = grab(window);
        return image.size() == QSize(700, 300) && coverage(image.copy(0, 0, 600, 250), pageBlue) > 0.95 &&
               coverage(image.copy(670, 270, 25, 25), cornerRed) > 0.95;
    };
    EXPECT_TRUE(waitFor(drawnAtNewSize)) << "the page was not redrawn at 700 x 300";
    EXPECT_EQ(viewer.process().state(), QProcess::Running);
}

TEST_F(QuoteViewProcessTest, UnloadablePageShowsTheOfflinePageKeptInThePluginFolder)
{
    ASSERT_TRUE(install(folder, u"http://127.0.0.1:1/quote/"_s));
    // A page put there before is shown as it is and never rewritten.
    const QByteArray handWritten = "<html><body style=\"margin:0;background:#22cc44\"></body></html>";
    ASSERT_TRUE(QDir(folder).mkdir(u"plugins"_s));
    {
        QFile page(folder + u"/plugins/offline.html"_s);
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(handWritten);
    }
    ViewerProcess viewer(folder);
    ASSERT_TRUE(viewer.start());
    const xcb_window_t window = waitForMainWindow(viewer.processId());
    ASSERT_NE(window, XCB_WINDOW_NONE);
    QString kind;
    ASSERT_TRUE(viewer.waitForPage(&kind)) << viewer.errorOutput().toStdString();
    EXPECT_EQ(kind, u"offline"_s);
    EXPECT_TRUE(waitFor([&] { return coverage(grab(window), handGreen) > 0.9; })) << "the kept page is not shown";

    QFile page(folder + u"/plugins/offline.html"_s);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), handWritten);
}

TEST_F(QuoteViewProcessTest, PluginFolderThatCannotBeMadeShowsTheMessageOnceAndStillThePage)
{
    ASSERT_TRUE(install(folder, pageUrl()));
    if (::geteuid() == 0) {
        // Permissions do not stop root: files in the way make both folders impossible instead.
        for (const QString &name : {u"plugins"_s, u"localStorage"_s}) {
            QFile blocker(folder + u'/' + name);
            ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        }
    } else {
        ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    ViewerProcess viewer(folder);
    ASSERT_TRUE(viewer.start());

    xcb_window_t box = XCB_WINDOW_NONE;
    ASSERT_TRUE(waitFor([&] {
        for (const xcb_window_t window : windowsOf(viewer.processId())) {
            if (isDialog(window)) {
                box = window;
            }
        }
        return box != XCB_WINDOW_NONE;
    })) << "no message box";
    EXPECT_EQ(titleOf(box), u"quoteview"_s);
    // The message comes before the window.
    EXPECT_EQ(mainWindowOf(viewer.processId()), XCB_WINDOW_NONE);
    requestClose(box);
    // Wait until the box is gone: while it is being destroyed its type can no longer be read, and it
    // would pass for the main window.
    ASSERT_TRUE(waitFor([&] { return !windowsOf(viewer.processId()).contains(box); })) << "the box stays";

    const xcb_window_t window = waitForMainWindow(viewer.processId());
    ASSERT_NE(window, XCB_WINDOW_NONE);
    QString kind;
    ASSERT_TRUE(viewer.waitForPage(&kind)) << viewer.errorOutput().toStdString();
    EXPECT_EQ(kind, u"loaded"_s);
    EXPECT_TRUE(waitFor([&] { return coverage(grab(window), pageBlue) > 0.5; }));
    EXPECT_EQ(windowsOf(viewer.processId()), QList<xcb_window_t>{window}) << "the message came again";
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The ways the viewer's window can end; each must end the viewer with its web engine helpers.
enum class WindowEnd
{
    HostGoes,     // embedded in another program's window, and that program goes away
    CloseRequest, // closed as a window manager closes it
};

class QuoteViewEndTest : public QuoteViewProcessTest, public ::testing::WithParamInterface<WindowEnd>
{};

TEST_P(QuoteViewEndTest, QuitsWithItsHelpersWhenItsWindowEnds)
{
    ASSERT_TRUE(install(folder, pageUrl()));
    ViewerProcess viewer(folder);
    ASSERT_TRUE(viewer.start());
    const qint64 pid = viewer.processId();
    const xcb_window_t window = waitForMainWindow(pid);
    ASSERT_NE(window, XCB_WINDOW_NONE);
    ASSERT_TRUE(viewer.waitForPage(nullptr)) << viewer.errorOutput().toStdString();
    const QList<qint64> helpers = childrenOf(pid);
    EXPECT_FALSE(helpers.isEmpty()) << "no web engine helper processes found";

    if (GetParam() == WindowEnd::HostGoes) {
        // A second connection to the X server plays the client: it adopts the window into one of its own
        // and is then cut off, as a killed client is; the server destroys its windows and what they hold.
        xcb_connection_t *host = xcb_connect(nullptr, nullptr);
        ASSERT_EQ(xcb_connection_has_error(host), 0);
        const xcb_window_t holder = xcb_generate_id(host);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(host)).data;
        xcb_create_window(host, XCB_COPY_FROM_PARENT, holder, screen->root, 0, 0, 800, 400, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(host, holder);
        xcb_reparent_window(host, window, holder, 0, 0);
        xcb_flush(host);
        ASSERT_TRUE(waitFor([&] { return parentOf(window) == holder; }));
        ASSERT_TRUE(waitFor([&] { return geometryOf(window).isValid(); }));
        xcb_disconnect(host);
    } else {
        requestClose(window);
    }

    ASSERT_TRUE(waitFor([&] { return viewer.process().state() == QProcess::NotRunning; }, 10000))
        << "the viewer is still running";
    EXPECT_EQ(viewer.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(viewer.process().exitCode(), 0);
    for (const qint64 helper : helpers) {
        EXPECT_TRUE(waitFor([&] { return processEnded(helper); }, 10000)) << "helper " << helper << " still runs";
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, QuoteViewEndTest, ::testing::Values(WindowEnd::HostGoes, WindowEnd::CloseRequest),
                         [](const auto &info) {
                             return info.param == WindowEnd::HostGoes ? "HostGoes" : "CloseRequest";
                         });

} // namespace
