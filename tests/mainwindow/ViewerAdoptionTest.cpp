// Adopting the quote viewer's window under a real X server (run under Xvfb, once bare and once with
// openbox when SIMTRADER_TEST_WM=openbox). A stand-in viewer program plays quoteview.
#include "MessageBox.h"
#include "TFrameBase.h"
#include "TMainForm.h"
#include "ViewerAdopter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

xcb_connection_t *x11()
{
    auto *native = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return native ? native->connection() : nullptr;
}

bool waitFor(const std::function<bool()> &condition, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

xcb_window_t rootWindow()
{
    return xcb_setup_roots_iterator(xcb_get_setup(x11())).data->root;
}

bool windowManagerRunning()
{
    xcb_connection_t *c = x11();
    const char *name = "_NET_SUPPORTING_WM_CHECK";
    auto *atomReply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = atomReply ? atomReply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atomReply);
    if (atom == XCB_ATOM_NONE) {
        return false;
    }
    auto *reply = xcb_get_property_reply(c, xcb_get_property(c, 0, rootWindow(), atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool running = reply && xcb_get_property_value_length(reply) == 4;
    std::free(reply);
    return running;
}

xcb_window_t parentOf(xcb_window_t window)
{
    xcb_generic_error_t *error = nullptr;
    auto *reply = xcb_query_tree_reply(x11(), xcb_query_tree(x11(), window), &error);
    std::free(error);
    const xcb_window_t parent = reply ? reply->parent : xcb_window_t(XCB_WINDOW_NONE);
    std::free(reply);
    return parent;
}

qint64 processOf(xcb_window_t window)
{
    xcb_connection_t *c = x11();
    const char *name = "_NET_WM_PID";
    auto *atomReply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = atomReply ? atomReply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atomReply);
    xcb_generic_error_t *error = nullptr;
    auto *reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, XCB_ATOM_CARDINAL, 0, 1), &error);
    std::free(error);
    const qint64 pid = reply && xcb_get_property_value_length(reply) == 4
                           ? *static_cast<const quint32 *>(xcb_get_property_value(reply))
                           : 0;
    std::free(reply);
    return pid;
}

QString titleOf(xcb_window_t window)
{
    xcb_generic_error_t *error = nullptr;
    auto *reply = xcb_get_property_reply(
        x11(), xcb_get_property(x11(), 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), &error);
    std::free(error);
    const QString title = reply ? QString::fromUtf8(static_cast<const char *>(xcb_get_property_value(reply)),
                                                    xcb_get_property_value_length(reply))
                                : QString();
    std::free(reply);
    return title;
}

// Real input through the X server, as a user's keyboard and mouse give it.
void xdotool(const QStringList &arguments)
{
    ASSERT_EQ(QProcess::execute(u"xdotool"_s, arguments), 0) << arguments.join(u' ').toStdString();
}

void pointAt(const QWidget *widget)
{
    const QPoint centre = widget->mapToGlobal(widget->rect().center());
    xdotool({u"mousemove"_s, QString::number(centre.x()), QString::number(centre.y())});
}

// A pane with the code box an order pane has.
class CodePane : public TFrameBase
{
public:
    CodePane(QWidget *panel, Observer *host, QLabel *status, Option::AppContext &context)
        : TFrameBase(panel, host, status, context)
    {
        auto *code = new QLineEdit(this);
        code->setObjectName(u"textBox_code"_s);
        code->setGeometry(10, 10, 120, 24);
        resize(400, 200);
    }
};

// Starts the window manager the run asks for, before any test, and ends it afterwards.
class WindowManager : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (qgetenv("SIMTRADER_TEST_WM") != "openbox" || QGuiApplication::platformName() != u"xcb"_s) {
            return;
        }
        m_process.start(u"openbox"_s, {u"--sm-disable"_s});
        ASSERT_TRUE(m_process.waitForStarted(10000)) << "openbox could not be started";
        ASSERT_TRUE(waitFor(windowManagerRunning)) << "openbox did not take over the screen";
        // openbox names itself before it manages windows: a window mapped in between can stay unmapped.
        // A probe window shown (again, if need be) until it is on screen leaves the tests a settled manager.
        QWidget probe;
        probe.resize(50, 50);
        bool exposed = false;
        for (int attempt = 0; attempt < 3 && !exposed; ++attempt) {
            probe.hide();
            probe.show();
            exposed = waitFor([&] { return probe.windowHandle() && probe.windowHandle()->isExposed(); }, 5000);
        }
        ASSERT_TRUE(exposed) << "openbox does not map windows";
    }
    void TearDown() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

[[maybe_unused]] const auto *windowManager = ::testing::AddGlobalTestEnvironment(new WindowManager);

class ViewerAdoptionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"xcb"_s) {
            GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb)";
        }
        MessageBox::setTestMode(true);
        ASSERT_TRUE(QFile::link(QStringLiteral(FAKE_VIEWER_PATH), folder.filePath(u"quoteview"_s)));
        settings.version = u"3.2.0"_s;
    }

    void TearDown() override
    {
        // The client never ends the viewer; the test ends the ones it had started.
        for (const qint64 pid : std::as_const(viewers)) {
            if (pid > 0) {
                ::kill(static_cast<pid_t>(pid), SIGTERM);
            }
        }
        MessageBox::setTestMode(false);
    }

    qint64 startViewer(TMainForm &form, bool endAtTearDown = true)
    {
        form.Timer2Timer();
        EXPECT_TRUE(MessageBox::shown().isEmpty());
        if (endAtTearDown) {
            viewers.append(form.viewerProcessId());
        }
        return form.viewerProcessId();
    }

    static bool fillsPanel(TMainForm &form)
    {
        const QWidget *panel = form.findChild<QWidget *>(u"Panel_stock"_s);
        const ViewerAdopter *adopter = form.viewerAdopter();
        // A window manager may still take a just-mapped window into its frame after the adoption; the
        // adopter takes it back on its next tick, so the panel counts as filled only with the window inside.
        return adopter->adoptedWindow() != 0 && adopter->container() &&
               parentOf(adopter->adoptedWindow()) == static_cast<xcb_window_t>(adopter->container()->winId()) &&
               adopter->adoptedGeometry() == QRect(QPoint(0, 0), panel->size()) &&
               adopter->container()->geometry() == QRect(QPoint(0, 0), panel->size());
    }

    QTemporaryDir folder;
    Option::SettingInfo settings{folder.filePath(u"gp.ini"_s), folder.filePath(u"simtrader"_s)};
    Option::OperatorInfo info;
    Option::Config config;
    Option::AppContext context{settings, info, config, u"明沼模拟炒股软件2012 标准版"_s};
    QList<qint64> viewers;
};

TEST_F(ViewerAdoptionTest, AdoptsSizesAndReadoptsTheViewerWindow)
{
    TMainForm form(context);
    form.setProgramFolder(folder.path());
    form.resize(1000, 780);
    form.show();
    ASSERT_TRUE(waitFor([&] { return form.windowHandle() && form.windowHandle()->isExposed(); }));
    QWidget *panel = form.findChild<QWidget *>(u"Panel_stock"_s);

    const qint64 first = startViewer(form);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(waitFor([&] { return fillsPanel(form); })) << "the viewer's window was not adopted";
    const quint32 adopted = form.viewerAdopter()->adoptedWindow();
    EXPECT_EQ(processOf(adopted), first);
    // The window sits in the container inside the stock panel, not in a window manager's frame.
    EXPECT_EQ(form.viewerAdopter()->container()->parentWidget(), panel);
    EXPECT_EQ(parentOf(adopted), static_cast<xcb_window_t>(form.viewerAdopter()->container()->winId()));

    // The panel grows with the window; the viewer follows.
    form.resize(1200, 900);
    ASSERT_TRUE(waitFor([&] { return fillsPanel(form); }));

    // The viewer moves and shrinks its own window: the next tick puts it back.
    auto *stockTimer = form.findChild<QTimer *>(u"Timer_stock"_s);
    stockTimer->stop();
    const uint32_t values[] = {20, 30, 100, 80};
    xcb_configure_window(x11(), adopted,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(x11());
    ASSERT_TRUE(waitFor([&] { return form.viewerAdopter()->adoptedGeometry() == QRect(20, 30, 100, 80); }));
    stockTimer->start();
    ASSERT_TRUE(waitFor([&] { return fillsPanel(form); }));
    EXPECT_EQ(form.viewerAdopter()->adoptedWindow(), adopted);

    // The viewer ends: its window is forgotten, and a newly started viewer is adopted in its place.
    ::kill(static_cast<pid_t>(first), SIGTERM);
    viewers.removeAll(first);
    ASSERT_TRUE(waitFor([&] { return form.viewerAdopter()->adoptedWindow() == 0; }));
    EXPECT_EQ(form.viewerAdopter()->container(), nullptr);

    const qint64 second = startViewer(form);
    ASSERT_GT(second, 0);
    ASSERT_NE(second, first);
    ASSERT_TRUE(waitFor([&] { return fillsPanel(form); })) << "the new viewer's window was not adopted";
    EXPECT_EQ(processOf(form.viewerAdopter()->adoptedWindow()), second);
    EXPECT_EQ(parentOf(form.viewerAdopter()->adoptedWindow()),
              static_cast<xcb_window_t>(form.viewerAdopter()->container()->winId()));
}

TEST_F(ViewerAdoptionTest, ViewerWithoutAWindowLeavesThePanelEmpty)
{
    // A viewer that has not mapped a window yet (here: a process that never does) is searched for again
    // on every tick without effect.
    const QString program = folder.filePath(u"quoteview"_s);
    ASSERT_TRUE(QFile::remove(program));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexec sleep 30\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TMainForm form(context);
    form.setProgramFolder(folder.path());
    form.show();
    const qint64 pid = startViewer(form);
    ASSERT_GT(pid, 0);
    for (int tick = 0; tick < 3; ++tick) {
        form.Timer_stockTimer();
    }
    EXPECT_EQ(form.viewerAdopter()->adoptedWindow(), 0u);
    EXPECT_EQ(form.viewerAdopter()->container(), nullptr);
}

} // namespace

namespace {

TEST_F(ViewerAdoptionTest, KeysOverTheQuotesPanelReachTheFocusedField)
{
    if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty()) {
        GTEST_SKIP() << "needs xdotool";
    }
    TMainForm::registerFrame(u"实时买入"_s,
                             [](QWidget *panel, Observer *host, QLabel *status, Option::AppContext &context) {
                                 return new CodePane(panel, host, status, context);
                             });
    TMainForm form(context);
    form.setProgramFolder(folder.path());
    form.resize(1000, 780);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &form; }));
    form.runEntry(u"实时买入"_s);
    auto *code = form.findChild<QLineEdit *>(u"textBox_code"_s);
    ASSERT_NE(code, nullptr);
    code->setFocus();
    startViewer(form);
    ASSERT_TRUE(waitFor([&] { return fillsPanel(form); })) << "the viewer's window was not adopted";
    ViewerAdopter *adopter = form.viewerAdopter();
    const xcb_window_t viewer = adopter->adoptedWindow();
    ASSERT_TRUE(waitFor([&] { return titleOf(viewer) == u"typed:"_s; }));

    // The pointer rests over the quotes panel while the user types a code.
    pointAt(form.findChild<QWidget *>(u"Panel_stock"_s));
    xdotool({u"type"_s, u"--delay"_s, u"20"_s, u"600000"_s});
    ASSERT_TRUE(waitFor([&] { return code->text() == u"600000"_s; })) << code->text().toStdString();
    EXPECT_EQ(titleOf(viewer), u"typed:"_s);
    EXPECT_FALSE(adopter->viewerHasKeyboard());

    // A click into the quotes page gives it the keyboard, and the click reaches it too.
    xdotool({u"click"_s, u"1"_s});
    ASSERT_TRUE(waitFor([&] { return adopter->viewerHasKeyboard(); }));
    xdotool({u"type"_s, u"--delay"_s, u"20"_s, u"abc"_s});
    ASSERT_TRUE(waitFor([&] { return titleOf(viewer) == u"typed:abc"_s; })) << titleOf(viewer).toStdString();
    EXPECT_EQ(code->text(), u"600000"_s);

    // A click back on the client takes the keyboard back.
    pointAt(code);
    xdotool({u"click"_s, u"1"_s});
    ASSERT_TRUE(waitFor([&] { return !adopter->viewerHasKeyboard(); }));
    pointAt(form.findChild<QWidget *>(u"Panel_stock"_s));
    xdotool({u"type"_s, u"--delay"_s, u"20"_s, u"1"_s});
    ASSERT_TRUE(waitFor([&] { return code->text() == u"6000001"_s; })) << code->text().toStdString();
    EXPECT_EQ(titleOf(viewer), u"typed:abc"_s);
    TMainForm::clearRegistrations();
}

} // namespace
