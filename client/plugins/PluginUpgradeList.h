#pragma once

#include "ServiceRecords.h"

#include <QString>

/// The downloaded plug-in files waiting in gp.ini's section "PluginUpgrade" to be installed at the next
/// start: "num" pairs of "filezipNN" (the compressed file) and "fileNN" (where it goes), both names in
/// the plug-in folder, NN from 00.
class PluginUpgradeList
{
public:
    PluginUpgradeList(QString iniPath, QString folder);

    int count() const;
    /// Inflates every pending file into its destination and deletes the compressed file. The first one
    /// that fails stops the installation; what is left moves up to index 00, so installed entries are
    /// never tried again. Entries naming files outside the folder are dropped. True when nothing is left.
    bool install() const;
    /// Adds one pair per file of a finished download after the pending ones; false when gp.ini could not
    /// be written. The caller has checked the names.
    bool append(const NS_service::PluginInfo &info) const;

private:
    struct Entry
    {
        QString filezip;
        QString file;
    };

    QString m_iniPath;
    QString m_folder;
};
