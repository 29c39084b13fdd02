// The dialog bases: layout, the busy animation around a unit of work, and validation without it.
#include "ClientContext.h"
#include "ScriptedService.h"
#include "TfrmBase.h"
#include "TfrmBaseLogin.h"

#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QStatusBar>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A dialog with one field and one unit of work that fetches the control flags.
template <class Base> class ProbeDialog : public Base
{
public:
    // Builds the body with a caption above one field and resizes to 300 by 200, the width the
    // geometry test below depends on.
    ProbeDialog(Option::AppContext &context) : Base(nullptr, context)
    {
        auto *layout = new QVBoxLayout(this->body());
        auto *caption = new QLabel(u"团体名称："_s, this->body());
        field = new QLineEdit(this->body());
        layout->addWidget(caption);
        layout->addWidget(field);
        this->resize(300, 200);
    }

    QLineEdit *field = nullptr;
    bool animationShownDuringWork = false;
    bool movieRunningDuringWork = false;

    QLabel *animation() const { return this->Animate2; }
    QStatusBar *statusBar() const { return this->StatusBar1; }
    QWidget *bodyWidget() const { return this->body(); }

    // Validation runs before BeginWork, so an empty field only sets the status text and never
    // starts the animation.
    void start()
    {
        if (field->text().isEmpty()) {
            this->ShowStatus(u"请输入团体名称"_s);
            return;
        }
        this->BeginWork(u"更新团体数据..."_s);
        this->message.code = 1;
        this->worker->DoBackWork();
    }

    // The work runs synchronously inside start, so the animation's state recorded here is its
    // state while the work is in progress.
    void DoBackWork() override
    {
        animationShownDuringWork = this->Animate2->isVisible();
        movieRunningDuringWork = this->Animate2->movie()->state() == QMovie::Running;
        try {
            // With the closed address the call raises TransportError, giving the network failure
            // text.
            this->message.ok = this->service()->getJiaoYiShiJianControlInfo().has_value();
            this->message.text = u"完成"_s;
        } catch (const NS_service::TransportError &) {
            this->message.ok = false;
            this->message.text = NS_service::networkFailureText();
        } catch (const NS_service::ServiceFault &) {
            this->message.ok = false;
            this->message.text = u"操作失败"_s;
        }
        // Goes back through the worker pointer, so the dialog's own OnBackWorkDone runs and ends
        // the work.
        this->worker->OnBackWorkDone();
    }

    // EndWork must stop and hide the animation and put the text on the status bar, whether the
    // call succeeded or failed.
    void OnBackWorkDone() override { this->EndWork(this->message.text); }
};

template <class Base> class DialogBaseTest : public ::testing::Test
{};

using Bases = ::testing::Types<TfrmBase, TfrmBaseLogin>;
// Every typed test below runs once for each dialog base.
TYPED_TEST_SUITE(DialogBaseTest, Bases);

} // namespace

// The animation sits 8 pixels from the top right. At width 300 its x is 300 - 8 - 41 = 251, and at
// 400 it is 351. The 19-pixel status bar fills the bottom, and the body ends right above it.
TYPED_TEST(DialogBaseTest, AnimationTopRightAndStatusBarAtTheBottom)
{
    ClientContext client(ClientContext::closedAddress());
    ProbeDialog<TypeParam> dialog(client.context);
    dialog.show();
    EXPECT_EQ(dialog.font().pixelSize(), 11);
    EXPECT_TRUE(dialog.animation()->isHidden());
    EXPECT_EQ(dialog.animation()->objectName(), u"Animate2"_s);
    EXPECT_EQ(dialog.animation()->geometry(), QRect(300 - 8 - 41, 8, 41, 32));
    ASSERT_TRUE(dialog.animation()->movie());
    EXPECT_TRUE(dialog.animation()->movie()->isValid()) << "busy clip missing from the resources";
    EXPECT_GT(dialog.animation()->movie()->frameCount(), 1);

    EXPECT_EQ(dialog.statusBar()->objectName(), u"StatusBar1"_s);
    EXPECT_EQ(dialog.statusBar()->height(), 19);
    EXPECT_EQ(dialog.statusBar()->geometry().bottom(), dialog.height() - 1);
    EXPECT_EQ(dialog.bodyWidget()->geometry().bottom() + 1, dialog.statusBar()->y());

    dialog.resize(400, 250);
    EXPECT_EQ(dialog.animation()->geometry(), QRect(400 - 8 - 41, 8, 41, 32));
    // The caption names its field once the dialog has been shown.
    EXPECT_EQ(dialog.field->accessibleName(), u"团体名称"_s);
}

TYPED_TEST(DialogBaseTest, FailedCallStopsAndHidesTheAnimation)
{
    ClientContext client(ClientContext::closedAddress());
    ProbeDialog<TypeParam> dialog(client.context);
    dialog.show();
    dialog.field->setText(u"一队"_s);
    // The closed address makes the call fail. The animation must have run during the work and be
    // stopped and hidden afterwards.
    dialog.start();
    EXPECT_TRUE(dialog.animationShownDuringWork);
    EXPECT_TRUE(dialog.movieRunningDuringWork);
    EXPECT_FALSE(dialog.message.ok);
    EXPECT_TRUE(dialog.animation()->isHidden());
    EXPECT_EQ(dialog.animation()->movie()->state(), QMovie::NotRunning);
    EXPECT_EQ(dialog.statusBar()->currentMessage(), NS_service::networkFailureText());
}

TYPED_TEST(DialogBaseTest, ValidationErrorNeverStartsTheAnimation)
{
    ClientContext client(ClientContext::closedAddress());
    ProbeDialog<TypeParam> dialog(client.context);
    dialog.show();
    dialog.start();
    EXPECT_TRUE(dialog.animation()->isHidden());
    EXPECT_EQ(dialog.animation()->movie()->state(), QMovie::NotRunning);
    EXPECT_EQ(dialog.statusBar()->currentMessage(), u"请输入团体名称"_s);
}

// The factory is called with the login name and answers from the script. Clearing it brings back
// the real proxy, which fails on the closed address.
TYPED_TEST(DialogBaseTest, ServiceFactoryReplacesTheProxyUntilCleared)
{
    ClientContext client(ClientContext::closedAddress());
    client.operatorInfo.loginName = u"张三"_s;
    ProbeDialog<TypeParam> dialog(client.context);
    dialog.field->setText(u"一队"_s);
    ServiceScript script;
    script.answers[u"getJiaoYiShiJianControlInfo"_s] =
        std::optional<NS_service::JiaoYiShiJianControlInfo>(NS_service::JiaoYiShiJianControlInfo{});
    QStringList names;
    dialog.setServiceFactory([&](const QString &userName) {
        names << userName;
        return std::make_unique<ScriptedService>(NS_service::GetServiceSoap(userName), script);
    });

    dialog.start();
    EXPECT_TRUE(dialog.message.ok);
    EXPECT_EQ(names, QStringList{u"张三"_s});
    EXPECT_EQ(script.calls, QStringList{u"getJiaoYiShiJianControlInfo"_s});

    dialog.setServiceFactory({});
    dialog.start();
    EXPECT_FALSE(dialog.message.ok);
    EXPECT_EQ(dialog.statusBar()->currentMessage(), NS_service::networkFailureText());
}

TEST(DialogBaseLogin, ShowReady)
{
    ClientContext client(ClientContext::closedAddress());
    ProbeDialog<TfrmBaseLogin> dialog(client.context);
    dialog.ShowStatus(u"x"_s);
    dialog.ShowReady();
    EXPECT_EQ(dialog.statusBar()->currentMessage(), u"就绪"_s);
}

// A 420 by 300 body gives a 420 by 319 dialog: the body plus the 19-pixel status bar.
TEST(DialogBaseSize, DialogWithoutSizeOpensAtItsFormsSize)
{
    ClientContext client(ClientContext::closedAddress());
    TfrmBase dialog(nullptr, client.context);
    // What a form's setupUi(body) does for a form laid out by coordinates.
    QWidget *body = dialog.findChild<QWidget *>(u"body"_s);
    ASSERT_TRUE(body);
    body->resize(420, 300);
    dialog.show();
    EXPECT_EQ(dialog.size(), QSize(420, 319));
}
