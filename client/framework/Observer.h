#pragma once

#include "ServiceRecords.h"

#include <QList>
#include <QString>

/// The main window's callback interface, handed to every work pane and to the plug-in download thread.
class Observer
{
public:
    virtual ~Observer() = default;

    /// Shows the ready text in the pane's status line and destroys the current pane. The caller touches
    /// nothing of itself afterwards.
    virtual void CloseFrame() = 0;
    /// Shows the accounts a user search found, then the followed-experts pane.
    virtual void ShowAccountSearch(const QList<NS_service::AccountInfo> &accounts, const QString &userName) = 0;
    /// A plug-in's files have been downloaded; the callee owns `info`.
    virtual void PluginDownloaded(NS_service::PluginInfo info) = 0;
};
