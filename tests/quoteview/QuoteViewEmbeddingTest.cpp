// The main window adopts the real quoteview's window into its stock panel, under Xvfb, with the viewer
// pointed at the quotes pages of an in-process simserver. With SIMTRADER_SCREENSHOT set to a file name the
// test saves the main window there (scripts use it for the documentation's picture).
#include "MessageBox.h"
#include "SimServerFixture.h"
#include "TMainForm.h"
#include "ViewerAdopter.h"
#include "ViewerProcess.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include <csignal>

using namespace Qt::StringLiterals;
using namespace viewertest;

namespace {

class QuoteViewEmbeddingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"xcb"_s) {
            GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb)";
        }
        MessageBox::setTestMode(true);
        settings.version = u"3.2.0"_s;
        info.loginName = u"tester"_s;
        info.currentServer.name = u"华东"_s;
    }

    void TearDown() override
    {
        // The client never ends the viewer; a viewer left by a failed test is ended here.
        if (viewer > 0 && !processEnded(viewer)) {
            ::kill(static_cast<pid_t>(viewer), SIGTERM);
            waitFor([&] { return processEnded(viewer); }, 5000);
        }
        MessageBox::setTestMode(false);
    }

    SimServerFixture server;
    QTemporaryDir folder;
    Option::SettingInfo settings{folder.filePath(u"gp.ini"_s), folder.filePath(u"simtrader"_s)};
    Option::OperatorInfo info;
    Option::Config config;
    Option::AppContext context{settings, info, config, u"明沼模拟炒股软件2012 标准版"_s};
    qint64 viewer = 0;
};

TEST_F(QuoteViewEmbeddingTest, MainWindowAdoptsTheViewerWhichEndsWithIt)
{
    ASSERT_TRUE(install(folder.path(), server.base() + u"/quote/"_s));
    auto form = std::make_unique<TMainForm>(context);
    form->setProgramFolder(folder.path());
    form->resize(1000, 780);
    form->show();
    ASSERT_TRUE(waitFor([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }));
    QWidget *panel = form->findChild<QWidget *>(u"Panel_stock"_s);
    ASSERT_NE(panel, nullptr);

    form->Timer2Timer();
    EXPECT_TRUE(MessageBox::shown().isEmpty()) << "the viewer did not start";
    viewer = form->viewerProcessId();
    ASSERT_GT(viewer, 0);

    const ViewerAdopter *adopter = form->viewerAdopter();
    const auto fillsPanel = [&] {
        return adopter->adoptedWindow() != 0 && adopter->container() &&
               adopter->adoptedGeometry() == QRect(QPoint(0, 0), panel->size());
    };
    ASSERT_TRUE(waitFor(fillsPanel, 30000)) << "the viewer's window was not adopted";
    EXPECT_EQ(processOf(adopter->adoptedWindow()), viewer);
    EXPECT_EQ(parentOf(adopter->adoptedWindow()), static_cast<xcb_window_t>(adopter->container()->winId()));

    // The panel shows a page (the quotes page, or the offline page while the server has none): not blank,
    // and settled, so the picture is not taken half-drawn.
    const QPoint panelAt = panel->mapTo(form.get(), QPoint(0, 0));
    const auto panelPicture = [&] {
        return QGuiApplication::primaryScreen()
            ->grabWindow(form->winId(), panelAt.x(), panelAt.y(), panel->width(), panel->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    QImage previous;
    const bool settled = waitFor(
        [&] {
            const QImage now = panelPicture();
            const bool same = now == previous && dominantShare(now) < 0.97;
            previous = now;
            if (!same) {
                QThread::msleep(300);
            }
            return same;
        },
        30000);
    EXPECT_TRUE(settled) << "the panel shows no page";
    EXPECT_EQ(previous.size(), panel->size());

    if (const QString path = qEnvironmentVariable("SIMTRADER_SCREENSHOT"); !path.isEmpty()) {
        const QImage window =
            QGuiApplication::primaryScreen()->grabWindow(form->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(window.save(path, "PNG")) << path.toStdString();
    }

    // The client closes: its windows go, the viewer's with them, and the viewer ends by itself.
    form->close();
    form.reset();
    EXPECT_TRUE(waitFor([&] { return processEnded(viewer); }, 10000)) << "the viewer outlived the main window";
}

} // namespace
