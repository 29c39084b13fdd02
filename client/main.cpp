// The client program: one application object, the panes the main window offers, and the start-up
// sequence with its real windows.
#include "MessageBox.h"
#include "QtTranslation.h"
#include "StartUp.h"
#include "TFrameBuy.h"
#include "TFrameBuypre.h"
#include "TFrameCheDan.h"
#include "TFrameChiGu.h"
#include "TFrameSell.h"
#include "TFrameSellpre.h"
#include "TLoginFrm.h"
#include "TMainForm.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {

template <class Pane> void offer(const QString &entry)
{
    TMainForm::registerFrame(entry, [](QWidget *panel, Observer *host, QLabel *status, Option::AppContext &context) {
        return static_cast<TFrameBase *>(new Pane(panel, host, status, context));
    });
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // Standard buttons and edit menus read 确定, 是, 复制 like the rest of the client.
    Option::QtTranslation::install(application);
    offer<TFrameChiGu>(u"持股信息"_s);
    offer<TFrameBuy>(u"实时买入"_s);
    offer<TFrameSell>(u"实时卖出"_s);
    offer<TFrameBuypre>(u"埋单买入"_s);
    offer<TFrameSellpre>(u"埋单卖出"_s);
    offer<TFrameCheDan>(u"撤单操作"_s);

    Option::StartUp::Seams seams;
    seams.setTitle = [](const QString &title) { MessageBox::setApplicationTitle(title); };
    seams.showMessage = [](const QString &text) { MessageBox::information(nullptr, text); };
    seams.login = [](Option::AppContext &context) { return TLoginFrm::execLogin(context); };
    seams.mainWindow = [](Option::AppContext &context) { return TMainForm::execMain(context); };
    return Option::StartUp(seams).run();
}
