#pragma once

#include "PluginAbi.h"

#include <QLibrary>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <QToolButton>

/// One plug-in library, loaded with all seventeen exports resolved, and the menu-bar buttons made for it.
/// Destruction calls GIUnInit, frees the buttons and unloads the library.
class PlugInCall
{
public:
    explicit PlugInCall(const QString &path);
    ~PlugInCall();
    PlugInCall(const PlugInCall &) = delete;
    PlugInCall &operator=(const PlugInCall &) = delete;

    /// Loads the library and resolves the exports; false (and nothing loaded) when it cannot be loaded or
    /// lacks any of them.
    bool load();
    bool isLoaded() const { return m_library.isLoaded(); }
    QString errorString() const { return m_library.errorString(); }

    qint32 type() const { return m_getType(); }
    bool init(QWidget *panelMenu, QWidget *mainWindow, const Option::OperatorInfo *operatorInfo) const;
    qint32 version() const { return m_getVer(); }
    QString clsd() const;
    void setCallbacks(GICallback about, GICallback showAd) const;
    qint32 buttonCount() const { return m_getButtonNum(); }
    QPixmap bitmap(qint32 index) const;
    qint32 width(qint32 index) const { return m_getWidth(index); }
    qint32 height(qint32 index) const { return m_getHeight(index); }
    QString hint(qint32 index) const;
    void clicked(qint32 index, QAbstractButton *button) const { m_onClickDO(index, button); }
    qint32 sideEntryCount() const { return m_getButtonNum_R(); }
    QPixmap sideBitmap(qint32 index) const;
    QString sideCaption(qint32 index) const;
    void sideClicked(qint32 index, QListWidget *list) const { m_onClickDO_R(index, list); }

    /// The menu-bar buttons made for this plug-in; freed with it.
    QList<QPointer<QToolButton>> buttons;

private:
    QLibrary m_library;
    bool m_resolved = false;
    GIgetTypeFunc m_getType = nullptr;
    GIInitFunc m_init = nullptr;
    GIUnInitFunc m_unInit = nullptr;
    GIgetVerFunc m_getVer = nullptr;
    GIgetCLSDFunc m_getCLSD = nullptr;
    GIsetCallBackFunc m_setAbout = nullptr;
    GIsetCallBackFunc m_setShowAd = nullptr;
    GIgetButtonNumFunc m_getButtonNum = nullptr;
    GIgetBitmapFunc m_getBitmap = nullptr;
    GIgetSizeFunc m_getWidth = nullptr;
    GIgetSizeFunc m_getHeight = nullptr;
    GIgetTextFunc m_getHint = nullptr;
    GIOnClickDOFunc m_onClickDO = nullptr;
    GIgetButtonNumFunc m_getButtonNum_R = nullptr;
    GIgetBitmapFunc m_getBitmap_R = nullptr;
    GIgetTextFunc m_getCaption_R = nullptr;
    GIOnClickDO_RFunc m_onClickDO_R = nullptr;
};
