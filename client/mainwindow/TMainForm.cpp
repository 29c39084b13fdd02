/*
 * Builds and runs the main trading window. It holds a navigation list of fixed entries, two pop-up
 * menus, web links, a splitter between a work area and a quotes panel, an announcement ticker, the
 * boss key and the plug-ins. Panes and dialogs are made by factories held in one process-wide
 * table keyed by caption. A navigation click triggers the entry's named QAction, which either
 * shows the VIP prompt or calls switchFrame. execMain builds the form, shows it maximised and only
 * then calls start, whose timers launch the quotes viewer, the news program and the plug-in
 * version check. closeEvent saves the work-area height and tears down the plug-ins, the pane, the
 * key grab and the timers.
 */
#include "TMainForm.h"

#include "Accessibility.h"
#include "AnnouncementTicker.h"
#include "BossKey.h"
#include "MessageBox.h"
#include "PluginHost.h"
#include "ProgramStarter.h"
#include "RegistryValues.h"
#include "ServiceSoap.h"
#include "TFrameBase.h"
#include "UrlOpener.h"
#include "ViewerAdopter.h"
#include "ui_TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QHash>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QSplitter>
#include <QSvgRenderer>
#include <QTimer>

using namespace Qt::StringLiterals;

static void initMainWindowResources()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, hence this free function; it registers
    // the :/mainwindow images.
    Q_INIT_RESOURCE(mainwindow);
}

namespace {

// The window's colours.
const QColor Cream(0xff, 0xfb, 0xf0);
const QColor NavigationColour(0xf4, 0xf0, 0xf1);
const QColor PluginListColour(0xf0, 0xf0, 0xf0);
const QColor LinkColour(0x00, 0x00, 0xff);
const QColor LinkHoverColour(0xff, 0x00, 0x00);

constexpr int MinimumWidth = 980;
constexpr int MinimumHeight = 760;
// Gap above the pane in the work area; Panel_workspaceResize and workAreaNeed both count it.
constexpr int FrameTop = 5;
// The quotes panel never shrinks below this, whatever height was remembered for the work area.
constexpr int QuotesMinimumHeight = 120;

// The image buttons keep their flat look; the one with the focus is outlined.
const QString MenuButtonStyle = u"QToolButton#SpeedButton1, QToolButton#SpeedButton2 {"
                                " border: 1px solid transparent; background: transparent; padding: 0px; }"
                                "QToolButton#SpeedButton1:hover, QToolButton#SpeedButton2:hover {"
                                " border: 1px solid #a0a0a4; }"
                                "QToolButton#SpeedButton1:pressed, QToolButton#SpeedButton2:pressed {"
                                " background: #e8e4d8; }"
                                "QToolButton#SpeedButton1:focus, QToolButton#SpeedButton2:focus {"
                                " border: 1px dotted #000000; }"_s;

// Factories registered by caption and looked up when an entry, dialog or account search opens; a
// later registration under the same caption replaces the earlier one.
struct Registry
{
    QHash<QString, TMainForm::FrameFactory> frames;
    QHash<QString, TMainForm::DialogFactory> dialogs;
    TMainForm::AccountSearchFactory accountSearch;
};

Registry &registry()
{
    // A function-local static exists before the first registration call, whatever the order of
    // static initialisation.
    static Registry instance;
    return instance;
}

QString shortSellCaption()
{
    return u"卖空操作"_s;
}

QString closeShortCaption()
{
    return u"平仓操作"_s;
}

QPixmap svgPixmap(const QString &path, const QSize &size)
{
    // Renders the SVG scaled to exactly this size over a transparent fill, so an unreadable file
    // leaves the pixmap transparent.
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(path);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

void setBackground(QWidget *widget, const QColor &colour, QPalette::ColorRole role = QPalette::Window)
{
    QPalette colours = widget->palette();
    colours.setColor(role, colour);
    widget->setPalette(colours);
    // Without autoFillBackground the colour set for the role is not painted behind the widget.
    widget->setAutoFillBackground(true);
}

void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour);
    label->setPalette(colours);
}

QString joinPath(const QString &site, const QString &path)
{
    QString base = site.trimmed();
    // Trailing slashes are dropped because each path starts with one: site "x/" and path "/a.html"
    // give "x/a.html".
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    return base + path;
}

} // namespace

void TMainForm::registerFrame(const QString &entryCaption, FrameFactory factory)
{
    registry().frames.insert(entryCaption, std::move(factory));
}

void TMainForm::registerDialog(const QString &actionCaption, DialogFactory factory)
{
    registry().dialogs.insert(actionCaption, std::move(factory));
}

void TMainForm::registerAccountSearch(AccountSearchFactory factory)
{
    registry().accountSearch = std::move(factory);
}

void TMainForm::clearRegistrations()
{
    // Resets every factory, the account-search one included, to empty.
    registry() = Registry{};
}

// The row index doubles as the icon number: row 3 uses nav03.svg in buildNavigation.
QList<TMainForm::Entry> TMainForm::allEntries()
{
    const QStringList captions{u"帐户信息"_s, u"持股信息"_s,      u"实时买入"_s,       u"实时卖出"_s, u"埋单买入"_s,
                               u"埋单卖出"_s, shortSellCaption(), closeShortCaption(), u"撤单操作"_s, u"盈亏设置"_s,
                               u"交易流水"_s, u"交易总量"_s,      u"高手收藏"_s,       u"收益排行"_s};
    QList<Entry> entries;
    for (int row = 0; row < captions.size(); ++row) {
        entries.append({captions.at(row), row});
    }
    return entries;
}

int TMainForm::execMain(Option::AppContext &context)
{
    TMainForm form(context);
    form.showMaximized();
    // start runs only after the window is shown, so every timer counts from when the window is
    // visible.
    form.start();
    return QApplication::exec();
}

TMainForm::TMainForm(Option::AppContext &context, QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TMainForm>()), m_context(context),
      m_programFolder(QCoreApplication::applicationDirPath())
{
    // Must come before setupUi and the SVG loads below, which read :/mainwindow paths.
    initMainWindowResources();
    m_ui->setupUi(this);
    setMinimumSize(MinimumWidth, MinimumHeight);

    m_ui->SpeedButton1->setIcon(QIcon(svgPixmap(u":/mainwindow/images/menu_system.svg"_s, QSize(100, 35))));
    m_ui->SpeedButton2->setIcon(QIcon(svgPixmap(u":/mainwindow/images/menu_group.svg"_s, QSize(100, 35))));
    m_ui->Image1->setPixmap(svgPixmap(u":/mainwindow/images/decoration.svg"_s, QSize(5, 200)));
    m_ui->Image2->setPixmap(svgPixmap(u":/mainwindow/images/service.svg"_s, QSize(90, 150)));
    m_ui->Image3->setPixmap(svgPixmap(u":/mainwindow/images/account.svg"_s, QSize(110, 150)));

    setBackground(m_ui->Panel_main, Cream);
    setBackground(m_ui->Panel_workspace, Cream);
    setBackground(m_ui->ListView_left, NavigationColour, QPalette::Base);
    setBackground(m_ui->ListView_right, PluginListColour, QPalette::Base);
    m_ui->Splitter1->setStyleSheet(u"QSplitter#Splitter1::handle { background-color: #a0a0a4; }"_s);
    m_ui->PanelMenu->setStyleSheet(MenuButtonStyle);
    m_ui->Panel_stock->setMinimumHeight(QuotesMinimumHeight);
    // Index 0 is the quotes panel and index 1 the work area, matching fitWorkArea's sizes; extra
    // window height goes to the quotes.
    m_ui->Splitter1->setStretchFactor(0, 1);
    m_ui->Splitter1->setStretchFactor(1, 0);
    connect(m_ui->Splitter1, &QSplitter::splitterMoved, this,
            [this] { m_chosenWorkHeight = m_ui->Panel_main->height(); });
    setTextColour(m_ui->LabelTS, Qt::black);
    setTextColour(m_ui->Label_gonggao0, Qt::red);
    setTextColour(m_ui->Label_gonggao1, Qt::red);

    m_links = {m_ui->Label1, m_ui->Label2, m_ui->Label3, m_ui->Label4, m_ui->Label5,
               m_ui->Label6, m_ui->Label7, m_ui->Label8, m_ui->Label9};
    for (QLabel *link : std::as_const(m_links)) {
        setTextColour(link, LinkColour);
        // Links are handled in eventFilter: colour change on Enter and Leave, activation on a left
        // release or on Return, Enter or Space.
        link->installEventFilter(this);
    }
    // The images, the list, the workspace and the status label each have their own branch in the
    // same eventFilter.
    m_ui->Image2->installEventFilter(this);
    m_ui->Image3->installEventFilter(this);
    m_ui->ListView_left->installEventFilter(this);
    m_ui->Panel_workspace->installEventFilter(this);
    m_ui->LabelTS->installEventFilter(this);
    // A long status text must not widen the window; the status line takes what the bar has.
    m_ui->LabelTS->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_ui->layout_status->setStretchFactor(m_ui->Panelgonggao1, 1);
    m_ui->layout_status->setStretchFactor(m_ui->Panelgonggao2, 2);

    buildNavigation();
    buildMenus();
    // Follows buildNavigation because the minimum work-area height counts the list rows.
    restoreWorkArea();

    // Timer2 fires once, 3 s after start, to launch the quotes viewer; Timer_stock then polls
    // every 500 ms; Timer1 ticks every 10 s toward the news start.
    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(u"Timer2"_s);
    m_timer2->setInterval(3000);
    m_timer2->setSingleShot(true);
    m_timerStock = new QTimer(this);
    m_timerStock->setObjectName(u"Timer_stock"_s);
    m_timerStock->setInterval(500);
    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(u"Timer1"_s);
    m_timer1->setInterval(10000);
    connect(m_timer2, &QTimer::timeout, this, &TMainForm::Timer2Timer);
    connect(m_timerStock, &QTimer::timeout, this, &TMainForm::Timer_stockTimer);
    connect(m_timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    // Single-shot, 30 s after start: one plug-in version check per run.
    m_timerPluginCheckVer = new QTimer(this);
    m_timerPluginCheckVer->setObjectName(u"Timer_pluginCheckVer"_s);
    m_timerPluginCheckVer->setInterval(30000);
    m_timerPluginCheckVer->setSingleShot(true);
    connect(m_timerPluginCheckVer, &QTimer::timeout, this, &TMainForm::Timer_pluginCheckVerTimer);

    connect(m_ui->ListView_left, &QListWidget::itemClicked, this, &TMainForm::ListView_leftClick);
    connect(m_ui->SpeedButton1, &QToolButton::clicked, this, &TMainForm::SpeedButton1Click);
    connect(m_ui->SpeedButton2, &QToolButton::clicked, this, &TMainForm::SpeedButton2Click);

    // The ticker pulls announcements through fetchAnnouncements, which yields nothing when the
    // service fails.
    m_ticker = new AnnouncementTicker(
        m_ui->Panelgonggao2, m_ui->Label_gonggao1, [this] { return fetchAnnouncements(); }, this);
    connect(m_ticker, &AnnouncementTicker::announcementsChanged, this, &TMainForm::updateAnnouncementArea);
    // Sets the area's visibility for the ticker's current line count before any change signal
    // arrives.
    updateAnnouncementArea();
    // Created before FormCreate, which installs it when the settings ask. It holds
    // m_context.settings by reference, so it sees settings saved later.
    m_bossKey = new BossKey(this, m_context.settings, this);
    // The adopter works on the quotes panel; Timer2Timer later gives it the viewer's process id.
    m_adopter = std::make_unique<ViewerAdopter>(m_ui->Panel_stock);
    // Plug-ins live with gp.ini: beside the program, or in the user's folder when that cannot be written.
    m_plugins = new PluginHost({m_ui->PanelMenu, this, &m_context.operatorInfo, m_ui->ListView_right},
                               m_context.settings.folder(), m_context.settings.iniPath, pluginService(), this);
    // The first callback opens the about dialog and reports 0; the second starts the news program.
    m_plugins->setCallbacks(
        [this] {
            showAboutBox();
            return 0;
        },
        [this] { startNews(); });
    // Each finished download goes to m_observer, which records it for installation at the next
    // start.
    connect(m_plugins, &PluginHost::downloadFinished, this,
            [this](const NS_service::PluginInfo &info) { m_observer.PluginDownloaded(info); });

    // A settings file that cannot be written is said on the status line, never lost in silence.
    m_context.settings.saveFailed = [label = QPointer<QLabel>(m_ui->LabelTS)](const QString &text) {
        if (label) {
            label->setText(text);
        }
    };

    Accessibility::labelFields(this);
    // Runs last, because it uses the boss key, the plug-in host and the menu actions created
    // above.
    FormCreate();
}

TMainForm::~TMainForm()
{
    // closeEvent does these same two steps first, so after a normal close they run a second time
    // here.
    m_plugins->unload();
    destroyFrame();
}

void TMainForm::buildNavigation()
{
    // A dasai value of 1 marks a contest login.
    const bool contest = m_context.operatorInfo.dasai == 1;
    for (const Entry &entry : allEntries()) {
        // Every entry has its action, also those a contest login does not list.
        auto *action = new QAction(entry.caption, this);
        action->setObjectName(u"Action"_s + entry.caption);
        const QString caption = entry.caption;
        // The caption is captured by value. The two short-selling entries show a VIP prompt unless
        // huiyuanDengji is 1; every other entry switches the pane.
        connect(action, &QAction::triggered, this, [this, caption] {
            if ((caption == shortSellCaption() || caption == closeShortCaption()) &&
                m_context.operatorInfo.huiyuanDengji != 1) {
                if (caption == shortSellCaption()) {
                    showVipPrompt(
                        caption,
                        u"卖空：是指在股票下跌的过程中也能获取收益的一种操作方式，仅限VIP用户使用。是否了解VIP？"_s);
                } else {
                    showVipPrompt(caption,
                                  u"无卖空数据，无须平仓。\n"
                                  "卖空是指股票下跌时也可获得收益的一种操作方式，仅限VIP用户使用，是否了解更多？"_s);
                }
                return;
            }
            switchFrame(caption);
        });
        if (contest && (entry.caption == shortSellCaption() || entry.caption == closeShortCaption())) {
            continue;
        }
        // The icon file number is the row, written as two digits: row 7 gives nav07.svg;
        // IconIndexRole keeps that number on the item.
        auto *item = new QListWidgetItem(
            QIcon(svgPixmap(u":/mainwindow/images/nav%1.svg"_s.arg(entry.icon, 2, 10, QChar(u'0')), QSize(24, 24))),
            entry.caption, m_ui->ListView_left);
        item->setData(IconIndexRole, entry.icon);
    }
}

void TMainForm::buildMenus()
{
    // Each menu action is a direct child named "Action" plus its caption, the same naming
    // runEntryAction searches for.
    auto makeAction = [this](const QString &caption, void (TMainForm::*handler)()) {
        auto *action = new QAction(caption, this);
        action->setObjectName(u"Action"_s + caption);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    // A dialog action opens whatever factory is registered under its caption; with none registered
    // it does nothing.
    auto makeDialogAction = [this](const QString &caption) {
        auto *action = new QAction(caption, this);
        action->setObjectName(u"Action"_s + caption);
        connect(action, &QAction::triggered, this, [this, caption] { showDialog(caption); });
        return action;
    };

    m_actionSettings = makeDialogAction(u"设置"_s);
    m_actionModifyPassword = makeAction(u"修改密码"_s, &TMainForm::modifyPassword);
    m_actionExit = makeAction(u"退出"_s, &TMainForm::exitClick);
    m_actionApplyGroup = makeAction(u"申请团队"_s, &TMainForm::applyGroup);
    m_actionJoinGroup = makeDialogAction(u"加入团队"_s);
    m_actionApprove = makeDialogAction(u"审核批准"_s);
    m_actionRemoveMember = makeDialogAction(u"剔除成员"_s);
    m_actionGroupInfo = makeDialogAction(u"团队信息"_s);
    m_actionExportData = makeDialogAction(u"数据导出"_s);

    m_popupMenuSys = new QMenu(this);
    m_popupMenuSys->setObjectName(u"PopupMenuSYS"_s);
    m_popupMenuSys->addActions({m_actionSettings, m_actionModifyPassword, m_actionExit});
    m_popupMenuGroup = new QMenu(this);
    m_popupMenuGroup->setObjectName(u"PopupMenuGroup"_s);
    m_popupMenuGroup->addActions({m_actionApplyGroup, m_actionJoinGroup, m_actionApprove, m_actionRemoveMember,
                                  m_actionGroupInfo, m_actionExportData});
}

bool TMainForm::isAdmin() const
{
    // The login keeps an empty record when the user administers no group; only a named group counts.
    const auto &group = m_context.operatorInfo.adminGroup;
    if (!group) {
        return false;
    }
    // A non-blank ID or a non-blank name is enough; text of only spaces counts as empty.
    return !group->GroupID.value_or(QString()).trimmed().isEmpty() ||
           !group->GroupName.value_or(QString()).trimmed().isEmpty();
}

QString TMainForm::supportPhoneLine() const
{
    return u"——客服热线："_s + m_context.config.supportTelephone;
}

void TMainForm::FormCreate()
{
    const Option::OperatorInfo &info = m_context.operatorInfo;
    const bool contest = info.dasai == 1;
    if (contest) {
        // A contest login shows its contest text in place of the product title, version and
        // server.
        setWindowTitle(info.dasaiInfo + supportPhoneLine());
    } else {
        setWindowTitle(u"明沼模拟炒股软件2012 标准版"_s + m_context.settings.version + u"——"_s +
                       info.currentServer.name.value_or(QString()) + u"站点"_s + supportPhoneLine());
    }

    const bool admin = isAdmin();
    // In a contest only an admin gets the group button. Applying and joining need a non-contest
    // login; approving, removing and group info need that and admin rights; exporting needs admin
    // rights only.
    m_ui->SpeedButton2->setEnabled(!contest || admin);
    m_actionApplyGroup->setEnabled(!contest);
    m_actionJoinGroup->setEnabled(!contest);
    m_actionApprove->setEnabled(!contest && admin);
    m_actionRemoveMember->setEnabled(!contest && admin);
    m_actionGroupInfo->setEnabled(!contest && admin);
    m_actionExportData->setEnabled(admin);

    const Option::Config &config = m_context.config;
    QString phone = config.supportTelephone;
    // The extension is added only when it is not blank.
    if (!config.supportExtension.trimmed().isEmpty()) {
        phone += u"转"_s + config.supportExtension.trimmed();
    }
    m_ui->StaticText2->setText(u"方式：（电话）"_s + phone);
    m_ui->StaticText13->setText(u"比赛：明沼网可免费提供比赛支持，如有需要请联系（QQ）"_s + config.contestContact);

    // Switching the boss key on or off takes effect at the next start.
    if (m_context.settings.hook_key.compare(u"true"_s, Qt::CaseInsensitive) == 0) {
        // A false return, with no X11 or the key held elsewhere, is ignored and the client runs
        // on.
        m_bossKey->install();
    }

    // Downloads recorded in an earlier run are installed before load reads the plug-ins.
    m_plugins->installPending();
    m_plugins->load();
}

PluginHost::Service TMainForm::pluginService() const
{
    // Each question goes through a fresh proxy on the current server; a failed call is no answer.
    auto proxy = [this] {
        const Option::OperatorInfo &info = m_context.operatorInfo;
        return NS_service::GetServiceSoap(info.loginName, info.currentServer.url.value_or(QString()));
    };
    PluginHost::Service service;
    // Transport and service faults both become nullopt; any other exception passes on to the
    // caller.
    service.list = [proxy]() -> std::optional<NS_service::PluginList> {
        try {
            return proxy()->get_pluginList_zy(u"bz"_s);
        } catch (const NS_service::TransportError &) {
        } catch (const NS_service::ServiceFault &) {
        }
        return std::nullopt;
    };
    service.info = [proxy](const QString &clsd) -> std::optional<NS_service::PluginInfo> {
        try {
            return proxy()->get_pluginInfo_zy(clsd, u"bz"_s);
        } catch (const NS_service::TransportError &) {
        } catch (const NS_service::ServiceFault &) {
        }
        return std::nullopt;
    };
    return service;
}

std::optional<NS_service::Gong_Gao> TMainForm::fetchAnnouncements() const
{
    const Option::OperatorInfo &info = m_context.operatorInfo;
    try {
        // The same rule as the plug-in service: a new proxy for each call, nullopt on either
        // fault.
        return NS_service::GetServiceSoap(info.loginName, info.currentServer.url.value_or(QString()))->getGongGao();
    } catch (const NS_service::TransportError &) {
    } catch (const NS_service::ServiceFault &) {
    }
    return std::nullopt;
}

void TMainForm::start()
{
    // Timer_stock is not started here; Timer2Timer starts it once the viewer is running.
    m_timer2->start();
    m_timer1->start();
    m_timerPluginCheckVer->start();
    m_ticker->start();
}

void TMainForm::ListView_leftClick()
{
    QListWidgetItem *item = m_ui->ListView_left->currentItem();
    // The current item must also be selected; with none, nothing runs.
    if (!item || !item->isSelected()) {
        return;
    }
    runEntry(item->text());
}

void TMainForm::runEntry(const QString &caption)
{
    // The service image hides as soon as an entry is chosen; closeFrameRequested shows it again.
    m_ui->Image2->hide();
    // A caption that names no entry does nothing more.
    for (const Entry &entry : allEntries()) {
        if (entry.caption == caption) {
            // Goes through the entry's QAction, so the VIP check in its handler applies here as
            // well.
            runEntryAction(entry.caption);
            return;
        }
    }
}

void TMainForm::switchFrame(const QString &entryCaption)
{
    // A caption with no registered factory leaves the current pane in place.
    const auto factory = registry().frames.value(entryCaption);
    if (!factory) {
        return;
    }
    // The old pane goes first: two panes never exist side by side.
    destroyFrame();
    TFrameBase *frame = factory(m_ui->Panel_workspace, &m_observer, m_ui->LabelTS, m_context);
    // A factory that returns null leaves no pane, only the welcome page.
    if (!frame) {
        m_ui->welcomePage->show();
        return;
    }
    // Reparented when the factory chose another parent, so the workspace owns and positions the
    // pane.
    if (frame->parentWidget() != m_ui->Panel_workspace) {
        frame->setParent(m_ui->Panel_workspace);
    }
    m_frame = frame;
    m_ui->welcomePage->hide();
    // The larger of the minimum size and its hint bounds the work area: 300 and 340 give 340, and
    // workAreaNeed adds FrameTop.
    m_frameHeight = qMax(frame->minimumSize().height(), frame->minimumSizeHint().height());
    // fitWorkArea comes first, so the splitter gives the work area its room before the pane is
    // sized to it.
    fitWorkArea();
    Panel_workspaceResize();
    frame->show();
    frame->raise();
}

void TMainForm::destroyFrame()
{
    // m_frame is a guarded pointer; if the pane is already gone it reads null, and deleting null
    // does nothing.
    delete m_frame.data();
    m_frame = nullptr;
}

void TMainForm::closeFrameRequested()
{
    if (TFrameBase *frame = m_frame) {
        frame->ShowReady();
        // Cleared before deleteLater, so Panel_workspaceResize and destroyFrame no longer reach
        // the pane.
        m_frame = nullptr;
        // The pane asked from one of its own handlers, which is still running: it goes once that returns.
        frame->hide();
        frame->deleteLater();
    }
    m_ui->welcomePage->show();
    m_ui->Image2->show();
}

void TMainForm::Panel_workspaceResize()
{
    if (!m_frame) {
        return;
    }
    const QWidget *workspace = m_ui->Panel_workspace;
    // A stretching pane fills the workspace width minus 2 pixels, others keep their own width; the
    // height is the workspace minus FrameTop, so 500 gives 495, never below 0.
    const int width = m_frame->stretchToWidth ? workspace->width() - 2 : m_frame->width();
    m_frame->setGeometry(0, FrameTop, qMax(0, width), qMax(0, workspace->height() - FrameTop));
}

void TMainForm::showDialog(const QString &actionCaption)
{
    const auto factory = registry().dialogs.value(actionCaption);
    if (!factory) {
        return;
    }
    QDialog *dialog = factory(this, m_context);
    if (!dialog) {
        return;
    }
    // Modal, without waiting in a nested event loop; a closed dialog is freed.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    if (actionCaption == u"设置"_s) {
        // Saved settings may name another boss key, which works at once.
        connect(dialog, &QDialog::accepted, m_bossKey, &BossKey::regrab);
    }
    // show on a modal dialog returns at once; the dialog blocks input to the other windows until
    // it finishes.
    dialog->setModal(true);
    dialog->show();
}

QString TMainForm::aboutBoxCaption()
{
    // The about box is a registered dialog under this caption, opened through showDialog.
    return u"关于明沼"_s;
}

void TMainForm::showAboutBox()
{
    showDialog(aboutBoxCaption());
}

void TMainForm::showVipPrompt(const QString &caption, const QString &text)
{
    // Only a yes opens the VIP page.
    if (MessageBox::question(this, caption, text)) {
        UrlOpener::open(m_context.config.vipPage, false);
    }
}

void TMainForm::modifyPassword()
{
    const Option::OperatorInfo &info = m_context.operatorInfo;
    QString address;
    try {
        // The password page address comes from the service; on either fault nothing opens.
        auto service = NS_service::GetServiceSoap(info.loginName, info.currentServer.url.value_or(QString()));
        address = service->URL_ModifiedPassPage(info.loginName, info.password, info.loginName);
    } catch (const NS_service::TransportError &) {
        return;
    } catch (const NS_service::ServiceFault &) {
        return;
    }
    UrlOpener::open(address, true);
}

void TMainForm::exitClick()
{
    // close runs closeEvent, which saves the layout and tears everything down.
    close();
}

void TMainForm::applyGroup()
{
    UrlOpener::open(m_context.config.groupApplicationPage, true);
}

void TMainForm::SpeedButton1Click()
{
    // A mouse click pops the menu up at the cursor; otherwise, as from the keyboard, it appears
    // below the button's bottom-left corner.
    const QPoint where = m_ui->SpeedButton1->underMouse()
                             ? QCursor::pos()
                             : m_ui->SpeedButton1->mapToGlobal(m_ui->SpeedButton1->rect().bottomLeft());
    m_popupMenuSys->popup(where);
}

void TMainForm::SpeedButton2Click()
{
    const QPoint where = m_ui->SpeedButton2->underMouse()
                             ? QCursor::pos()
                             : m_ui->SpeedButton2->mapToGlobal(m_ui->SpeedButton2->rect().bottomLeft());
    m_popupMenuGroup->popup(where);
}

QString TMainForm::pageFor(const QLabel *label) const
{
    const Option::Config &config = m_context.config;
    // Label5 opens its configured page unchanged; the other links join a fixed path, keyed by
    // objectName, to the site.
    if (label == m_ui->Label5) {
        return config.quotesPageBase;
    }
    static const QHash<QString, QString> paths{
        {u"Label1"_s, u"/zhuanti/index_zqjx.html"_s}, {u"Label2"_s, u"/List_259.shtml"_s},
        {u"Label3"_s, u"/List_261.shtml"_s},          {u"Label4"_s, u"/Data/List_01.html"_s},
        {u"Label6"_s, u"/List_39.shtml"_s},           {u"Label7"_s, u"/List_46.shtml"_s},
        {u"Label8"_s, u"/List_44.shtml"_s},           {u"Label9"_s, u"/List_50.shtml"_s},
    };
    const QString path = paths.value(label->objectName());
    // A label with no path gives an empty string, which Label1Click ignores.
    return path.isEmpty() ? QString() : joinPath(config.webSite, path);
}

void TMainForm::Label1Click(QLabel *label)
{
    const QString page = pageFor(label);
    if (!page.isEmpty()) {
        UrlOpener::open(page, true);
    }
}

void TMainForm::Image2Click()
{
    UrlOpener::open(m_context.config.chatPage, true);
}

void TMainForm::Image3Click()
{
    UrlOpener::open(m_context.config.brokerPage, true);
}

void TMainForm::setLinkHover(QLabel *label, bool hovered)
{
    setTextColour(label, hovered ? LinkHoverColour : LinkColour);
}

int TMainForm::navigationHeight() const
{
    const QListWidget *list = m_ui->ListView_left;
    int rows = 0;
    for (int row = 0; row < list->count(); ++row) {
        // Each row counts its hint plus spacing above and below: 14 rows of 24 with spacing 2 and
        // frame 1 give 14 × 28 + 2 + 2 = 396.
        rows += list->sizeHintForRow(row) + 2 * list->spacing();
    }
    return rows + list->spacing() + 2 * list->frameWidth();
}

int TMainForm::workAreaNeed() const
{
    // A pane's need includes FrameTop; without a pane only the navigation list counts.
    return qMax(navigationHeight(), m_frameHeight > 0 ? m_frameHeight + FrameTop : 0);
}

void TMainForm::restoreWorkArea()
{
    bool ok = false;
    const int remembered =
        Option::RegistryValues::read(Option::RegistryValues::Name::WorkAreaHeight).trimmed().toInt(&ok);
    // A missing, non-numeric or non-positive stored height means no choice, 0.
    m_chosenWorkHeight = ok && remembered > 0 ? remembered : 0;
    fitWorkArea();
}

void TMainForm::fitWorkArea()
{
    const int need = workAreaNeed();
    m_ui->Panel_main->setMinimumHeight(need);
    // The quotes panel takes the rest; the work area keeps its height as the window grows or shrinks.
    const int wanted = qMax(need, m_chosenWorkHeight);
    const QList<int> sizes = m_ui->Splitter1->sizes();
    const int total =
        sizes.size() == 2 && sizes.at(0) + sizes.at(1) > 0 ? sizes.at(0) + sizes.at(1) : wanted + QuotesMinimumHeight;
    // Need 400 and chosen 500 with a total of 800 give {300, 500}; at a total of 550, work =
    // min(500, max(400, 430)) = 430, giving {120, 430}.
    const int work = qMin(wanted, qMax(need, total - QuotesMinimumHeight));
    m_ui->Splitter1->setSizes({total - work, work});
}

void TMainForm::saveWorkArea()
{
    // Only a dragged or restored height is written; 0 leaves the stored value as it was.
    if (m_chosenWorkHeight > 0) {
        Option::RegistryValues::write(Option::RegistryValues::Name::WorkAreaHeight,
                                      QString::number(m_chosenWorkHeight));
    }
}

void TMainForm::updateAnnouncementArea()
{
    // While there is no announcement its area gives its room to the status line.
    const bool announcing = m_ticker->lineCount() > 0;
    m_ui->Label_gonggao0->setVisible(announcing);
    m_ui->Panelgonggao2->setVisible(announcing);
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The splitter total changes with the window, so the split is worked out again.
    fitWorkArea();
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    // Each watched widget has its own branch; each branch returns the base filter's answer unless
    // it consumed the event.
    if (watched == m_ui->LabelTS) {
        if (event->type() == QEvent::ToolTip) {
            // The tip is the whole status text, whatever part of it shows.
            m_ui->LabelTS->setToolTip(m_ui->LabelTS->text());
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_ui->Panel_workspace) {
        if (event->type() == QEvent::Resize) {
            Panel_workspaceResize();
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_ui->ListView_left) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Return, Enter or Space on the list runs the current entry, and the key is consumed.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                ListView_leftClick();
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    // Image2 and Image3 also arrive here as labels; only the nine links change colour on hover.
    auto *label = qobject_cast<QLabel *>(watched);
    if (!label) {
        return QWidget::eventFilter(watched, event);
    }
    const bool isLink = m_links.contains(label);
    bool activate = false;
    switch (event->type()) {
    case QEvent::Enter:
        if (isLink) {
            setLinkHover(label, true);
        }
        break;
    case QEvent::Leave:
        if (isLink) {
            setLinkHover(label, false);
        }
        break;
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // A release counts only with the left button and inside the label, so dragging off the
        // label cancels it.
        activate = mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint());
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        activate = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
        break;
    }
    default:
        break;
    }
    if (activate) {
        if (label == m_ui->Image2) {
            Image2Click();
        } else if (label == m_ui->Image3) {
            Image3Click();
        } else if (isLink) {
            Label1Click(label);
        }
        // The activating event is consumed, so the label itself never sees it.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // The height is saved first, the plug-ins unload before the pane is destroyed, the grabs are
    // released and the timers stop; the close is then accepted.
    saveWorkArea();
    m_plugins->unload();
    destroyFrame();
    m_bossKey->remove();
    m_timerStock->stop();
    m_timer1->stop();
    m_timer2->stop();
    m_timerPluginCheckVer->stop();
    event->accept();
}

void TMainForm::Timer2Timer()
{
    m_timer2->stop();
    qint64 processId = 0;
    // If the launch fails, a message is shown and Timer_stock stays stopped, so the panel is not
    // polled.
    if (!ProgramStarter::start(m_programFolder + u"/quoteview"_s, &processId)) {
        MessageBox::information(this, u"行情丢失"_s);
        return;
    }
    // Each 500 ms tick of Timer_stock then drives the adopter with this process.
    m_viewerProcessId = processId;
    m_adopter->setProcessId(processId);
    m_timerStock->start();
}

void TMainForm::Timer_stockTimer()
{
    m_adopter->tick();
}

void TMainForm::Timer1Timer()
{
    // Counting from 0, the eighth 10 s tick (about 80 s) starts the news program, which also stops
    // this timer.
    if (m_newsCountdown > 6) {
        startNews();
    }
    // Also runs right after startNews, which leaves the count at 1 while the timer stands stopped.
    ++m_newsCountdown;
}

void TMainForm::Timer_pluginCheckVerTimer()
{
    m_timerPluginCheckVer->stop();
    m_plugins->checkVersions();
}

void TMainForm::startNews()
{
    // Launched without asking for a process id. The count resets and Timer1 stops, so this timer
    // triggers no further start.
    ProgramStarter::start(m_programFolder + u"/lumoranews"_s);
    m_newsCountdown = 0;
    m_timer1->stop();
}

void TMainForm::HostObserver::CloseFrame()
{
    // A pane's request to close goes through the observer, so the form deletes the pane only after
    // the pane's handler returns.
    m_form.closeFrameRequested();
}

void TMainForm::HostObserver::ShowAccountSearch(const QList<NS_service::AccountInfo> &accounts, const QString &userName)
{
    m_form.showAccountSearch(accounts, userName);
}

void TMainForm::HostObserver::PluginDownloaded(NS_service::PluginInfo info)
{
    // Installed at the next start.
    m_form.m_plugins->recordDownload(info);
}

void TMainForm::showAccountSearch(const QList<NS_service::AccountInfo> &accounts, const QString &userName)
{
    // Called from the followed-experts pane's own handler: that pane is replaced only after the handler
    // has returned.
    auto openExperts = [this] { runEntryAction(u"高手收藏"_s); };
    const auto factory = registry().accountSearch;
    QDialog *dialog = factory ? factory(this, accounts, userName, m_context) : nullptr;
    if (!dialog) {
        // With no factory or no dialog, the experts pane still opens, on the next turn of the
        // event loop.
        QTimer::singleShot(0, this, openExperts);
        return;
    }
    // Tied to finished, so the experts pane opens whether the dialog was accepted or rejected.
    connect(dialog, &QDialog::finished, this, openExperts);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->setModal(true);
    dialog->show();
}

void TMainForm::runEntryAction(const QString &caption)
{
    // Searches only the form's direct children named "Action" plus the caption; an unknown caption
    // does nothing.
    if (auto *action = findChild<QAction *>(u"Action"_s + caption, Qt::FindDirectChildrenOnly)) {
        action->trigger();
    }
}
