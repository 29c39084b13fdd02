#pragma once

#include <QString>

/// The two folders the viewer keeps beside its executable: "localStorage/", where the web profile keeps
/// what pages store, and "plugins/", which holds the viewer's own offline page (shown when the quotes page
/// cannot be loaded). The page is written from the program's resources only when the file cannot be
/// opened, so a page put there by hand stays as it is.
class ViewerFolders
{
public:
    explicit ViewerFolders(const QString &programFolder);

    /// Prepares "plugins/" with the offline page, then "localStorage/". Returns the text to show the user
    /// when the plug-in folder or the page could not be made, empty otherwise; the viewer runs on either way.
    QString prepare() const;

    QString pluginsPath() const;
    QString storagePath() const;
    QString offlinePagePath() const;

    /// Whether "localStorage/" exists as a folder (the web profile keeps its data there only then).
    bool storageReady() const;

    /// The offline page as the program carries it.
    static QByteArray offlinePageBytes();
    /// Writes the offline page to `path` in one piece, replacing what is there. True only when every byte
    /// arrived; a failed write leaves no partial file behind.
    static bool writeOfflinePage(const QString &path);

private:
    QString m_folder;
};
