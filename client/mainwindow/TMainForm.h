#pragma once

#include "AppContext.h"
#include "Observer.h"
#include "PluginHost.h"
#include "TFrameBase.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QDialog;
class QLabel;
class QListWidgetItem;
class QMenu;
class QTimer;
class AnnouncementTicker;
class BossKey;
class ViewerAdopter;

namespace Ui {
class TMainForm;
}

/// The client's main window: a navigation list that opens one work pane at a time in the workspace, the
/// system and group menus, the embedded quote viewer, and a welcome page while no pane is open.
///
/// Panes and dialogs come from factories registered by caption, so the window knows no pane class; an
/// entry without a registered factory does nothing.
class TMainForm : public QWidget
{
    Q_OBJECT

public:
    using FrameFactory =
        std::function<TFrameBase *(QWidget *panel, Observer *host, QLabel *statusControl, Option::AppContext &)>;
    using DialogFactory = std::function<QDialog *(QWidget *owner, Option::AppContext &)>;
    using AccountSearchFactory = std::function<QDialog *(QWidget *owner, const QList<NS_service::AccountInfo> &accounts,
                                                         const QString &userName, Option::AppContext &)>;

    /// One navigation entry: its caption and the index of its picture.
    struct Entry
    {
        QString caption;
        int icon;
    };

    /// Item data role of a navigation entry holding its picture's index.
    static constexpr int IconIndexRole = Qt::UserRole + 1;

    /// The pane a navigation entry ("实时买入", ...) opens.
    static void registerFrame(const QString &entryCaption, FrameFactory factory);
    /// The modal dialog a menu entry ("团队信息", "设置", ...) opens.
    static void registerDialog(const QString &actionCaption, DialogFactory factory);
    /// Caption under which the about box is registered as a dialog.
    static QString aboutBoxCaption();
    /// The dialog that shows the accounts a user search found.
    static void registerAccountSearch(AccountSearchFactory factory);
    static void clearRegistrations();

    /// All fourteen navigation entries in list order; the picture index is the row.
    static QList<Entry> allEntries();

    /// Builds the window, shows it maximised, starts its timers and runs until it closes.
    static int execMain(Option::AppContext &context);

    explicit TMainForm(Option::AppContext &context, QWidget *parent = nullptr);
    ~TMainForm() override;

    /// Starts the timers of a shown window: the viewer start after 3 s and the news countdown.
    void start();
    /// Where quoteview and lumoranews are looked for; the program's own folder by default.
    void setProgramFolder(const QString &folder) { m_programFolder = folder; }

    TFrameBase *currentFrame() const { return m_frame; }
    qint64 viewerProcessId() const { return m_viewerProcessId; }
    ViewerAdopter *viewerAdopter() const { return m_adopter.get(); }
    AnnouncementTicker *announcementTicker() const { return m_ticker; }
    BossKey *bossKey() const { return m_bossKey; }
    PluginHost *pluginHost() const { return m_plugins; }
    Observer *observer() { return &m_observer; }

    // Handlers, named after their components.
    void ListView_leftClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void Panel_workspaceResize();
    void Label1Click(QLabel *label);
    void Image2Click();
    void Image3Click();
    void Timer2Timer();
    void Timer_stockTimer();
    void Timer1Timer();
    void Timer_pluginCheckVerTimer();

    /// Runs the navigation entry with this caption, as a click on it does (after hiding Image2).
    void runEntry(const QString &caption);
    /// Starts the news program and ends the countdown.
    void startNews();
    /// The about box, modal, as the plug-ins' callback shows it.
    void showAboutBox();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class HostObserver final : public Observer
    {
    public:
        explicit HostObserver(TMainForm &form) : m_form(form) {}
        void CloseFrame() override;
        void ShowAccountSearch(const QList<NS_service::AccountInfo> &accounts, const QString &userName) override;
        void PluginDownloaded(NS_service::PluginInfo info) override;

    private:
        TMainForm &m_form;
    };

    void buildNavigation();
    void buildMenus();
    void FormCreate();
    bool isAdmin() const;
    QString supportPhoneLine() const;
    void switchFrame(const QString &entryCaption);
    void destroyFrame();
    void showDialog(const QString &actionCaption);
    void showVipPrompt(const QString &caption, const QString &text);
    void modifyPassword();
    void applyGroup();
    void exitClick();
    void runEntryAction(const QString &caption);
    void closeFrameRequested();
    void showAccountSearch(const QList<NS_service::AccountInfo> &accounts, const QString &userName);
    QString pageFor(const QLabel *label) const;
    void setLinkHover(QLabel *label, bool hovered);
    int navigationHeight() const;
    int workAreaNeed() const;
    void restoreWorkArea();
    void fitWorkArea();
    void saveWorkArea();
    void updateAnnouncementArea();
    std::optional<NS_service::Gong_Gao> fetchAnnouncements() const;
    PluginHost::Service pluginService() const;

    std::unique_ptr<Ui::TMainForm> m_ui;
    Option::AppContext &m_context;
    HostObserver m_observer{*this};
    QPointer<TFrameBase> m_frame;
    int m_newsCountdown = 0;
    qint64 m_viewerProcessId = 0;
    QString m_programFolder;
    std::unique_ptr<ViewerAdopter> m_adopter;
    AnnouncementTicker *m_ticker = nullptr;
    BossKey *m_bossKey = nullptr;
    PluginHost *m_plugins = nullptr;
    // The height the current pane needs, and the work area's height the user chose with the splitter.
    int m_frameHeight = 0;
    int m_chosenWorkHeight = 0;

    QMenu *m_popupMenuSys = nullptr;
    QMenu *m_popupMenuGroup = nullptr;
    QAction *m_actionSettings = nullptr;
    QAction *m_actionModifyPassword = nullptr;
    QAction *m_actionExit = nullptr;
    QAction *m_actionApplyGroup = nullptr;
    QAction *m_actionJoinGroup = nullptr;
    QAction *m_actionApprove = nullptr;
    QAction *m_actionRemoveMember = nullptr;
    QAction *m_actionGroupInfo = nullptr;
    QAction *m_actionExportData = nullptr;

    QTimer *m_timer2 = nullptr;
    QTimer *m_timerStock = nullptr;
    QTimer *m_timer1 = nullptr;
    QTimer *m_timerPluginCheckVer = nullptr;
    QList<QLabel *> m_links;
};
