#pragma once

#include "ServiceRecords.h"

#include <QList>
#include <QListWidget>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PlugInCall;
class QListWidgetItem;
class THttpGetThread;

namespace Option {
class OperatorInfo;
}

/// The main window's plug-in table: one slot per plug-in the service lists, holding the loaded library
/// or nothing. Loads the libraries found in the plug-in folder and lets them add menu-bar buttons and
/// side entries, downloads missing and outdated ones in the background, and installs the downloads of an
/// earlier run before loading.
class PluginHost : public QObject
{
    Q_OBJECT

public:
    /// The two service questions; nullopt when the call failed.
    struct Service
    {
        std::function<std::optional<NS_service::PluginList>()> list;
        std::function<std::optional<NS_service::PluginInfo>(const QString &clsd)> info;
    };
    /// Where plug-ins put their parts, and what GIInit passes on.
    struct Surface
    {
        QWidget *panelMenu = nullptr;
        QWidget *mainWindow = nullptr;
        const Option::OperatorInfo *operatorInfo = nullptr;
        QListWidget *sideList = nullptr;
    };

    static constexpr int FirstButtonLeft = 215;
    static constexpr int ButtonTop = 4;
    static constexpr int ButtonGap = 4;
    /// Item data roles of a side entry: the slot of the plug-in that made it, and its index there.
    static constexpr int OwnerRole = Qt::UserRole + 11;
    static constexpr int IndexRole = Qt::UserRole + 12;

    PluginHost(Surface surface, QString folder, QString iniPath, Service service, QObject *parent = nullptr);
    ~PluginHost() override;

    /// What the plug-ins' two callbacks do: show the about box (its result goes back), start the news program.
    void setCallbacks(std::function<int()> about, std::function<void()> showAd);

    /// Installs the files downloaded during an earlier run.
    void installPending();
    /// Asks the service for the plug-in list, loads and sets up those present and downloads the others.
    void load();
    /// Downloads every loaded plug-in the service has a newer version of.
    void checkVersions();
    /// Records a finished download in gp.ini, for installation at the next start.
    void recordDownload(const NS_service::PluginInfo &info);
    /// Stops and joins the downloads, then shuts every plug-in down and unloads it.
    void unload();

    int slotCount() const { return int(m_slots.size()); }
    PlugInCall *slot(int index) const;
    /// The side entries' pictures of every plug-in set up, in order.
    const QList<QPixmap> &sideImages() const { return m_sideImages; }
    /// Downloads started and still running or not yet freed.
    QList<THttpGetThread *> downloads() const;

signals:
    /// A download thread finished every file of `info`; queued to this object's thread.
    void downloadFinished(const NS_service::PluginInfo &info);

private:
    void setUp(int slotIndex, PlugInCall &plugin);
    void addButtons(int slotIndex, PlugInCall &plugin);
    void addSideEntries(int slotIndex, PlugInCall &plugin);
    void sideListClicked(QListWidgetItem *item);
    void startDownload(const NS_service::PluginInfo &info);
    static qint32 aboutCallback(qint32);
    static qint32 showAdCallback(qint32);

    Surface m_surface;
    QString m_folder;
    QString m_iniPath;
    Service m_service;
    // The list outlives the host in a window, but not necessarily in the window's destruction.
    QPointer<QListWidget> m_sideList;
    std::function<int()> m_about;
    std::function<void()> m_showAd;
    std::vector<std::unique_ptr<PlugInCall>> m_slots;
    QList<QPixmap> m_sideImages;
    QList<QPointer<THttpGetThread>> m_downloads;
    int m_nextLeft = FirstButtonLeft;
};
