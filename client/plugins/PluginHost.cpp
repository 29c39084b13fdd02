/*
 * Keeps one slot per entry of the service's plug-in list, at the same index, so side entries and
 * buttons can find their owner by that index. load() fills the slots and lets each set-up plug-in
 * add buttons and side entries. Missing or outdated libraries are fetched by THttpGetThread; their
 * completion comes back through downloadFinished and is recorded by recordDownload for
 * installPending at the next start. unload() stops the downloads and removes the side entries
 * before it destroys the plug-ins. The plug-ins call back through static functions that reach the
 * host through currentHost.
 */
#include "PluginHost.h"

#include "PlugInCall.h"
#include "PluginFileName.h"
#include "PluginUpgradeList.h"
#include "THttpGetThread.h"

#include <QFileInfo>
#include <QListWidget>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {

// The plug-in whose callbacks run: there is one main window, so one host at a time.
PluginHost *currentHost = nullptr;

// Counts and sizes come from foreign code; absurd ones are cut down rather than trusted.
constexpr qint32 MaxParts = 64;
// Width and height of a button are each clamped to 1..400 pixels.
constexpr qint32 MaxButtonSide = 400;

// Hides indexes 1, 5 and 9 onward; with ten entries, 0, 2, 3, 4, 6, 7 and 8 are shown.
bool isSideEntryShown(int index)
{
    return index != 1 && index != 5 && index < 9;
}

} // namespace

PluginHost::PluginHost(Surface surface, QString folder, QString iniPath, Service service, QObject *parent)
    : QObject(parent), m_surface(surface), m_folder(std::move(folder)), m_iniPath(std::move(iniPath)),
      m_service(std::move(service)), m_sideList(surface.sideList)
{
    // The most recently constructed host receives every callback.
    currentHost = this;
    if (m_sideList) {
        connect(m_sideList, &QListWidget::itemClicked, this, &PluginHost::sideListClicked);
    }
}

PluginHost::~PluginHost()
{
    unload();
    if (currentHost == this) {
        currentHost = nullptr;
    }
}

void PluginHost::setCallbacks(std::function<int()> about, std::function<void()> showAd)
{
    m_about = std::move(about);
    m_showAd = std::move(showAd);
}

void PluginHost::installPending()
{
    PluginUpgradeList(m_iniPath, m_folder).install();
}

void PluginHost::load()
{
    // With no list function set, this is the same as a failed call, and nothing is loaded.
    const std::optional<NS_service::PluginList> list = m_service.list ? m_service.list() : std::nullopt;
    if (!list || !list->ret) {
        return;
    }
    // A missing list counts as empty, so both missing gives zero slots.
    const QStringList libraries = list->lst.value_or(QStringList());
    const QStringList identifiers = list->CLSDlst.value_or(QStringList());
    if (libraries.size() != identifiers.size() || libraries.size() > MaxParts) {
        return; // the pairs cannot be trusted, or the list would start a download thread per entry
    }
    // Slot i belongs to list entry i; entries that are skipped keep a null slot.
    m_slots.resize(libraries.size());
    for (int i = 0; i < libraries.size(); ++i) {
        const QString &name = libraries.at(i);
        if (!PluginFileName::isAcceptable(name)) {
            continue; // a library is loaded only by a plain name from the plug-in folder
        }
        const QString path = m_folder + u'/' + name;
        // A missing file is downloaded and only loaded at a later start, after installPending has
        // installed it.
        if (!QFileInfo(path).isFile()) {
            const auto info = m_service.info ? m_service.info(identifiers.at(i)) : std::nullopt;
            if (info) {
                startDownload(*info);
            }
            continue;
        }
        auto plugin = std::make_unique<PlugInCall>(path);
        if (!plugin->load()) {
            continue;
        }
        // A plug-in of another type, or one whose GIInit returns false, adds no parts but is still
        // kept, so checkVersions and unload reach it.
        if (plugin->type() == 1 && plugin->init(m_surface.panelMenu, m_surface.mainWindow, m_surface.operatorInfo)) {
            setUp(i, *plugin);
        }
        m_slots[i] = std::move(plugin);
    }
}

void PluginHost::setUp(int slotIndex, PlugInCall &plugin)
{
    // The ABI takes plain function pointers, so static functions are passed; they find this host
    // through currentHost.
    plugin.setCallbacks(&PluginHost::aboutCallback, &PluginHost::showAdCallback);
    addButtons(slotIndex, plugin);
    addSideEntries(slotIndex, plugin);
}

void PluginHost::addButtons(int slotIndex, PlugInCall &plugin)
{
    if (!m_surface.panelMenu) {
        return;
    }
    // A count of -3 gives 0 buttons and 1000 gives 64.
    const qint32 count = qBound(0, plugin.buttonCount(), MaxParts);
    for (qint32 i = 0; i < count; ++i) {
        const int width = qBound(1, plugin.width(i), MaxButtonSide);
        const int height = qBound(1, plugin.height(i), MaxButtonSide);
        auto *button = new QToolButton(m_surface.panelMenu);
        button->setObjectName(u"PluginButton%1_%2"_s.arg(slotIndex).arg(i));
        button->setAutoRaise(true);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIcon(QIcon(plugin.bitmap(i)));
        button->setIconSize(QSize(width, height));
        // Buttons are laid out left to right from x 215; two 60-wide buttons go to 215 and 279,
        // and the next one starts at 343.
        button->setGeometry(m_nextLeft, ButtonTop, width, height);
        button->setCursor(Qt::PointingHandCursor);
        button->setToolTip(plugin.hint(i)); // an empty hint shows none
        PlugInCall *owner = &plugin;
        // owner stays valid because the unique_ptr in m_slots keeps the same object, and the
        // PlugInCall destructor deletes this button before the library goes.
        connect(button, &QToolButton::clicked, this, [owner, button, i] { owner->clicked(i, button); });
        button->show();
        plugin.buttons.append(button);
        m_nextLeft += width + ButtonGap;
    }
}

void PluginHost::addSideEntries(int slotIndex, PlugInCall &plugin)
{
    const qint32 count = qBound(0, plugin.sideEntryCount(), MaxParts);
    QList<QPixmap> images;
    for (qint32 i = 0; i < count; ++i) {
        images.append(plugin.sideBitmap(i));
    }
    // Pictures of every entry, hidden ones included, are kept even when there is no list to show
    // them in.
    m_sideImages.append(images);
    if (!m_sideList) {
        return;
    }
    for (qint32 i = 0; i < count; ++i) {
        if (!isSideEntryShown(i)) {
            continue;
        }
        auto *item = new QListWidgetItem(QIcon(images.at(i)), plugin.sideCaption(i), m_sideList);
        // sideListClicked uses these roles to route a click back to this slot and index, and
        // unload uses OwnerRole to find which items are the plug-ins'.
        item->setData(OwnerRole, slotIndex);
        item->setData(IndexRole, i);
    }
}

void PluginHost::sideListClicked(QListWidgetItem *item)
{
    if (!item || !item->isSelected()) {
        return;
    }
    // Each entry calls the plug-in that made it, with that plug-in's own index.
    bool ok = false;
    // Items not made by a plug-in have no OwnerRole, so ok stays false.
    const int owner = item->data(OwnerRole).toInt(&ok);
    if (!ok) {
        return;
    }
    if (PlugInCall *plugin = slot(owner)) {
        plugin->sideClicked(item->data(IndexRole).toInt(), m_sideList);
    }
}

void PluginHost::checkVersions()
{
    for (const auto &plugin : m_slots) {
        if (!plugin) {
            continue;
        }
        const qint32 version = plugin->version();
        const auto info = m_service.info ? m_service.info(plugin->clsd()) : std::nullopt;
        // Only a strictly higher service version starts a download; an equal or lower one does
        // nothing.
        if (info && info->ver > version) {
            startDownload(*info);
        }
    }
}

void PluginHost::startDownload(const NS_service::PluginInfo &info)
{
    // Calls are refused when the service marked the record as failed, or when its names or
    // addresses fail the thread's check.
    if (!info.ret || !THttpGetThread::isDownloadable(info)) {
        return;
    }
    auto *thread = new THttpGetThread(info, m_folder);
    // Queued: gp.ini is written on this thread only, one download after the other.
    connect(thread, &THttpGetThread::downloaded, this, &PluginHost::downloadFinished, Qt::QueuedConnection);
    // The thread frees itself when it finishes, and its QPointer in m_downloads then reads null.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    m_downloads.append(thread);
    thread->start();
}

void PluginHost::recordDownload(const NS_service::PluginInfo &info)
{
    if (THttpGetThread::isDownloadable(info)) {
        PluginUpgradeList(m_iniPath, m_folder).append(info);
    }
}

QList<THttpGetThread *> PluginHost::downloads() const
{
    QList<THttpGetThread *> running;
    for (const QPointer<THttpGetThread> &thread : m_downloads) {
        if (thread) {
            running.append(thread.data());
        }
    }
    return running;
}

void PluginHost::unload()
{
    // No download may outlive the window it reports to.
    for (const QPointer<THttpGetThread> &thread : std::as_const(m_downloads)) {
        if (thread) {
            thread->abort();
        }
    }
    for (const QPointer<THttpGetThread> &thread : std::as_const(m_downloads)) {
        if (thread) {
            thread->wait();
            delete thread.data();
        }
    }
    m_downloads.clear();
    // Entries go before the plug-ins they would call.
    if (m_sideList) {
        // Rows are walked backwards, so takeItem does not shift rows still to be visited; items
        // without OwnerRole stay.
        for (int row = m_sideList->count() - 1; row >= 0; --row) {
            if (m_sideList->item(row)->data(OwnerRole).isValid()) {
                delete m_sideList->takeItem(row);
            }
        }
    }
    m_sideImages.clear();
    // Destroying each PlugInCall calls GIUnInit, deletes its buttons and unloads the library.
    m_slots.clear();
    // The next load() lays buttons out from the first position again.
    m_nextLeft = FirstButtonLeft;
}

PlugInCall *PluginHost::slot(int index) const
{
    // An index out of range, or an empty slot, gives null.
    return index >= 0 && index < slotCount() ? m_slots.at(index).get() : nullptr;
}

qint32 PluginHost::aboutCallback(qint32)
{
    // Gives 0 to the plug-in when there is no host or no about function.
    return currentHost && currentHost->m_about ? currentHost->m_about() : 0;
}

qint32 PluginHost::showAdCallback(qint32)
{
    if (currentHost && currentHost->m_showAd) {
        currentHost->m_showAd();
    }
    return 0;
}
