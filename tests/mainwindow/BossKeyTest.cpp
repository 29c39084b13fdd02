// The boss key under a real X server (run under Xvfb), pressed with xdotool as a user's keyboard does. A
// second window, the "other program", has the keyboard focus and records the keys that reach it.
#include "BossKey.h"
#include "MessageBox.h"
#include "TMainForm.h"
#include "TSettingsFrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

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

bool exposed(QWidget &window)
{
    return window.windowHandle() && window.windowHandle()->isExposed();
}

// The other program: notes every key that reaches it.
class KeyProbe : public QLineEdit
{
public:
    QStringList keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        keys.append(QKeySequence(event->key()).toString());
        QLineEdit::keyPressEvent(event);
    }
};

class BossKeyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != u"xcb"_s) {
            GTEST_SKIP() << "needs an X server (QT_QPA_PLATFORM=xcb)";
        }
        if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty()) {
            GTEST_SKIP() << "needs xdotool";
        }
        MessageBox::setTestMode(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
        TMainForm::registerDialog(u"设置"_s, [](QWidget *owner, Option::AppContext &context) {
            return static_cast<QDialog *>(new TSettingsFrm(owner, context));
        });
        settings.version = u"3.2.0"_s;
        settings.hook_key = u"True"_s;
        settings.hook_alt = u"False"_s;
        settings.hook_ctrl = u"False"_s;
        settings.start_powon = u"False"_s;
        probe.setWindowTitle(u"other program"_s);
        probe.resize(300, 40);
    }

    void TearDown() override
    {
        TMainForm::clearRegistrations();
        MessageBox::setTestMode(false);
    }

    void useKey(const QString &name)
    {
        settings.hook_keycode = name;
        settings.hookVirtualKey = Option::hookVirtualKeyFor(name, 0);
    }

    std::unique_ptr<TMainForm> openWindow()
    {
        auto form = std::make_unique<TMainForm>(context);
        form->resize(1000, 780);
        form->show();
        EXPECT_TRUE(waitFor([&] { return exposed(*form); }));
        return form;
    }

    // Gives the other program the keyboard.
    void focusProbe()
    {
        probe.show();
        probe.raise();
        probe.activateWindow();
        ASSERT_TRUE(waitFor([&] { return exposed(probe); }));
        // A window manager may keep the focus where the user last typed; the X server's own focus request
        // is what a click on the window would give.
        QProcess::execute(u"xdotool"_s, {u"windowfocus"_s, u"--sync"_s, QString::number(probe.winId())});
        ASSERT_TRUE(waitFor([&] { return exposed(probe) && QApplication::focusWidget() == &probe; }))
            << "the other program did not get the keyboard";
    }

    static void press(const QString &keys)
    {
        ASSERT_EQ(QProcess::execute(u"xdotool"_s, {u"key"_s, keys}), 0) << keys.toStdString();
    }

    // Presses `keys`, then a plain "x" that always reaches the other program; X delivers in order, so once the
    // "x" is there, the keys before it have arrived or been taken. Returns what reached the other program.
    QStringList pressAndSettle(const QString &keys)
    {
        probe.keys.clear();
        press(keys);
        press(u"x"_s);
        EXPECT_TRUE(waitFor([&] { return probe.keys.contains(u"X"_s); })) << keys.toStdString();
        QCoreApplication::processEvents();
        // The modifier and lock keys themselves are nobody's business here.
        QStringList reached = probe.keys;
        for (const QString &key : {u"X"_s, u"Control"_s, u"Shift"_s, u"Alt"_s, u"NumLock"_s, u"CapsLock"_s}) {
            reached.removeAll(key);
        }
        return reached;
    }

    static bool shown(TMainForm &form) { return form.isVisible() && (form.windowState() & Qt::WindowMaximized); }

    QTemporaryDir dir;
    Option::SettingInfo settings{dir.filePath(u"gp.ini"_s), dir.filePath(u"simtrader"_s)};
    Option::OperatorInfo info;
    Option::Config config;
    Option::AppContext context{settings, info, config, u"明沼模拟炒股软件2012 标准版"_s};
    KeyProbe probe;
};

TEST_F(BossKeyTest, EscHidesAndShowsTheWindowWhateverTheLockAndFreeModifiers)
{
    useKey(u"Esc"_s);
    auto form = openWindow();
    ASSERT_TRUE(form->bossKey()->isInstalled());
    focusProbe();

    struct Case
    {
        QString before; // a lock key pressed first
        QString keys;
    };
    // Plain, with Num Lock on, with Caps Lock on as well, then (locks off again) with Ctrl and with Shift
    // held, which are not required. Each time the key stays with the client.
    const Case cases[] = {
        {QString(), u"Escape"_s},          {u"Num_Lock"_s, u"Escape"_s},        {u"Caps_Lock"_s, u"Escape"_s},
        {u"Num_Lock"_s, u"ctrl+Escape"_s}, {u"Caps_Lock"_s, u"shift+Escape"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(c.before + u' ' + c.keys).toStdString());
        if (!c.before.isEmpty()) {
            pressAndSettle(c.before);
        }
        EXPECT_EQ(pressAndSettle(c.keys), QStringList());
        EXPECT_TRUE(waitFor([&] { return form->isHidden(); }));
        EXPECT_TRUE(form->bossKey()->isHidden());

        EXPECT_EQ(pressAndSettle(c.keys), QStringList());
        EXPECT_TRUE(waitFor([&] { return shown(*form); })) << "the window did not come back maximised";
        EXPECT_FALSE(form->bossKey()->isHidden());
        focusProbe();
    }

    // Closing the window lets the key go: it reaches the other program again.
    form->close();
    form.reset();
    focusProbe();
    EXPECT_EQ(pressAndSettle(u"Escape"_s), QStringList({u"Esc"_s}));
}

TEST_F(BossKeyTest, RequiredAltMustBeHeldOtherModifiersDoNotMatter)
{
    useKey(u"F2"_s);
    settings.hook_alt = u"True"_s;
    auto form = openWindow();
    focusProbe();

    // F2 alone is no boss key: it goes on to the other program.
    EXPECT_EQ(pressAndSettle(u"F2"_s), QStringList({u"F2"_s}));
    EXPECT_TRUE(form->isVisible());

    EXPECT_FALSE(pressAndSettle(u"alt+F2"_s).contains(u"F2"_s));
    EXPECT_TRUE(waitFor([&] { return form->isHidden(); }));
    // Shift is not required, so holding it changes nothing. (Ctrl+Alt+F2 is the X server's own: it switches
    // consoles and never reaches a client.)
    EXPECT_FALSE(pressAndSettle(u"shift+alt+F2"_s).contains(u"F2"_s));
    EXPECT_TRUE(waitFor([&] { return shown(*form); }));
}

TEST_F(BossKeyTest, ASavedKeyWorksAtOnce)
{
    useKey(u"Esc"_s);
    auto form = openWindow();
    form->findChild<QAction *>(u"Action设置"_s)->trigger();
    auto *window = form->findChild<TSettingsFrm *>();
    ASSERT_NE(window, nullptr);
    window->findChild<QComboBox *>(u"comboBox_hookkey"_s)->setCurrentText(u"Q"_s);
    QTest::mouseClick(window->findChild<QPushButton *>(u"button_ok"_s), Qt::LeftButton);
    EXPECT_EQ(settings.hookVirtualKey, 81);

    focusProbe();
    EXPECT_EQ(pressAndSettle(u"q"_s), QStringList());
    EXPECT_TRUE(waitFor([&] { return form->isHidden(); }));
    // The old key is free again.
    EXPECT_EQ(pressAndSettle(u"Escape"_s), QStringList({u"Esc"_s}));
    EXPECT_TRUE(form->isHidden());
    EXPECT_EQ(pressAndSettle(u"q"_s), QStringList());
    EXPECT_TRUE(waitFor([&] { return shown(*form); }));
}

TEST_F(BossKeyTest, SwitchingTheKeyOnWaitsForTheNextStart)
{
    settings.hook_key = u"False"_s;
    useKey(u"Esc"_s);
    auto form = openWindow();
    EXPECT_FALSE(form->bossKey()->isInstalled());
    form->findChild<QAction *>(u"Action设置"_s)->trigger();
    auto *window = form->findChild<TSettingsFrm *>();
    ASSERT_NE(window, nullptr);
    QTest::mouseClick(window->findChild<QCheckBox *>(u"checkBox_keyenabled"_s), Qt::LeftButton);
    QTest::mouseClick(window->findChild<QPushButton *>(u"button_ok"_s), Qt::LeftButton);
    EXPECT_EQ(settings.hook_key, u"True"_s);

    focusProbe();
    EXPECT_EQ(pressAndSettle(u"Escape"_s), QStringList({u"Esc"_s}));
    EXPECT_TRUE(form->isVisible());

    // The next start of the client installs it.
    form->close();
    form.reset();
    form = openWindow();
    focusProbe();
    EXPECT_EQ(pressAndSettle(u"Escape"_s), QStringList());
    EXPECT_TRUE(waitFor([&] { return form->isHidden(); }));
}

} // namespace
