// The client program: one application object, the panes the main window offers, and the start-up
// sequence with its real windows.
#include "MessageBox.h"
#include "QtTranslation.h"
#include "StartUp.h"
#include "TAboutBox.h"
#include "TFrameAccountInformationNew.h"
#include "TFrameBuy.h"
#include "TFrameBuypre.h"
#include "TFrameCheDan.h"
#include "TFrameChiGu.h"
#include "TFrameGaoShou.h"
#include "TFrameGroupView.h"
#include "TFrameJiaoYiLiuShui.h"
#include "TFrameMaiKong.h"
#include "TFramePingCang.h"
#include "TFrameSell.h"
#include "TFrameSellpre.h"
#include "TFrameVIPUser.h"
#include "TFrameYingKui.h"
#include "TLoginFrm.h"
#include "TMainForm.h"
#include "TSettingsFrm.h"
#include "TfrmGroupExportData.h"
#include "TfrmGroupInfo.h"
#include "TfrmGroupMemberMange.h"
#include "TfrmGroupPiZhun.h"
#include "TfrmGroupShenQing.h"
#include "TfrmSerchAccountInfomation.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace {

// Registers a factory under a caption; the Dialog type must be constructible from (owner, context)
// and derive from QDialog.
template <class Dialog> void offerDialog(const QString &caption)
{
    TMainForm::registerDialog(caption, [](QWidget *owner, Option::AppContext &context) {
        return static_cast<QDialog *>(new Dialog(owner, context));
    });
}

// Registers a pane factory under its entry text; the Pane type needs a (panel, host, status,
// context) constructor and must derive from TFrameBase.
template <class Pane> void offer(const QString &entry)
{
    TMainForm::registerFrame(entry, [](QWidget *panel, Observer *host, QLabel *status, Option::AppContext &context) {
        return static_cast<TFrameBase *>(new Pane(panel, host, status, context));
    });
}

} // namespace

int main(int argc, char **argv)
{
    // The application object must exist before any widget, and every pane and dialog is registered
    // before StartUp runs so the main window can find them.
    QApplication application(argc, argv);
    // Standard buttons and edit menus read 确定, 是, 复制 like the rest of the client.
    Option::QtTranslation::install(application);
    offer<TFrameAccountInformationNew>(u"帐户信息"_s);
    offer<TFrameChiGu>(u"持股信息"_s);
    offer<TFrameBuy>(u"实时买入"_s);
    offer<TFrameSell>(u"实时卖出"_s);
    offer<TFrameBuypre>(u"埋单买入"_s);
    offer<TFrameSellpre>(u"埋单卖出"_s);
    offer<TFrameCheDan>(u"撤单操作"_s);
    offer<TFrameMaiKong>(u"卖空操作"_s);
    offer<TFramePingCang>(u"平仓操作"_s);
    offer<TFrameYingKui>(u"盈亏设置"_s);
    offer<TFrameJiaoYiLiuShui>(u"交易流水"_s);
    offer<TFrameVIPUser>(u"交易总量"_s);
    offer<TFrameGaoShou>(u"高手收藏"_s);
    offer<TFrameGroupView>(u"收益排行"_s);
    offerDialog<TSettingsFrm>(u"设置"_s);
    offerDialog<TfrmGroupShenQing>(u"加入团队"_s);
    offerDialog<TfrmGroupPiZhun>(u"审核批准"_s);
    offerDialog<TfrmGroupMemberMange>(u"剔除成员"_s);
    offerDialog<TfrmGroupInfo>(u"团队信息"_s);
    offerDialog<TfrmGroupExportData>(u"数据导出"_s);
    // Unlike the other dialogs, the account search also receives the found accounts and the user
    // name.
    TMainForm::registerAccountSearch([](QWidget *owner, const QList<NS_service::AccountInfo> &accounts,
                                        const QString &userName, Option::AppContext &context) {
        return static_cast<QDialog *>(new TfrmSerchAccountInfomation(owner, context, userName, accounts));
    });
    // The about box takes its caption from TMainForm, not a fixed text.
    offerDialog<TAboutBox>(TMainForm::aboutBoxCaption());

    // The seams give StartUp its title, message, login and main-window steps, and the value
    // returned by run() becomes the process exit code.
    Option::StartUp::Seams seams;
    seams.setTitle = [](const QString &title) { MessageBox::setApplicationTitle(title); };
    seams.showMessage = [](const QString &text) { MessageBox::information(nullptr, text); };
    // Per TLoginFrm, this yields true only once a user has logged in.
    seams.login = [](Option::AppContext &context) { return TLoginFrm::execLogin(context); };
    seams.mainWindow = [](Option::AppContext &context) { return TMainForm::execMain(context); };
    return Option::StartUp(seams).run();
}
