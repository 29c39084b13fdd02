#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace sim {

/// The client plug-ins a folder offers, listed in its plugins.ini, one section per plug-in:
///   [sample]
///   library=simtrader_sampleplugin.so
///   clsd={5A3F1C20-0000-4000-8000-53414D504C45}
///   version=1
/// Only plain file names that exist in the folder are offered; clients download a library, compressed,
/// from downloadPath(library).
class PluginCatalog
{
public:
    struct Plugin
    {
        QString library;
        QString clsd;
        qint32 version = 0;
    };

    /// The plug-ins in file order; none for an empty folder name or a missing list.
    static QList<Plugin> read(const QString &folder);
    static std::optional<Plugin> find(const QString &folder, const QString &clsd);
    /// "/plugins/<library>.z", below the server's base address.
    static QString downloadPath(const QString &library);
    /// The listed library of that download name as one zlib stream; nullopt for anything not offered.
    static std::optional<QByteArray> compressed(const QString &folder, const QString &downloadName);
};

} // namespace sim
