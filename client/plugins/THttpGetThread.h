#pragma once

#include "ServiceRecords.h"

#include <QString>
#include <QThread>

#include <atomic>

/// Downloads the files of one plug-in into the plug-in folder, each under the last part of its address,
/// with up to five attempts per file. An attempt counts only with HTTP status 200 and exactly the
/// announced length, at most MaxBytes; a file is replaced only by a complete download. `downloaded` is
/// emitted when every file arrived; the receiver, not this thread, records them.
class THttpGetThread : public QThread
{
    Q_OBJECT

public:
    static constexpr qint64 MaxBytes = 64 * 1024 * 1024;
    static constexpr int Attempts = 5;

    THttpGetThread(NS_service::PluginInfo info, QString folder, QObject *parent = nullptr);
    ~THttpGetThread() override;

    /// Ends the transfer under way and every further attempt; wait() then returns soon.
    void abort() { m_aborted = true; }
    bool isAborted() const { return m_aborted; }

    /// The same check the thread makes before it starts: equal lists, acceptable names, http(s) addresses.
    static bool isDownloadable(const NS_service::PluginInfo &info);

signals:
    void downloaded(const NS_service::PluginInfo &info);

protected:
    void run() override;

private:
    bool fetch(const QString &address, const QString &path);

    NS_service::PluginInfo m_info;
    QString m_folder;
    std::atomic_bool m_aborted = false;
};
