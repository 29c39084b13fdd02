/*
 * Stores the downloaded plug-in files that wait for installation as indexed pairs in an ini file.
 * Each call opens the file, reads it, and writes it back when needed, so no state is held between
 * calls. append() adds pairs after those already pending, and install() inflates them in order and
 * rewrites the list with only what is left.
 */
#include "PluginUpgradeList.h"

#include "InflateFile.h"
#include "IniFile.h"
#include "PluginFileName.h"

#include <QFile>
#include <QList>

using namespace Qt::StringLiterals;

namespace {

const QString Section = u"PluginUpgrade"_s;

QString indexed(const QString &key, int index)
{
    // The index is padded to at least two digits: "filezip" with 3 gives "filezip03", and with 123
    // gives "filezip123".
    return key + u"%1"_s.arg(index, 2, 10, QChar(u'0'));
}

int pendingCount(const Option::IniFile &ini)
{
    bool ok = false;
    // Text that is not a number gives 0; a negative count gives 0 and one above 10000 gives 10000.
    const int count = ini.value(Section, u"num"_s, u"0"_s).toInt(&ok);
    // A count far beyond what downloads can add is a damaged file, not a list to walk.
    return ok ? qBound(0, count, 10000) : 0;
}

} // namespace

PluginUpgradeList::PluginUpgradeList(QString iniPath, QString folder)
    : m_iniPath(std::move(iniPath)), m_folder(std::move(folder))
{}

int PluginUpgradeList::count() const
{
    Option::IniFile ini(m_iniPath);
    ini.load();
    return pendingCount(ini);
}

bool PluginUpgradeList::install() const
{
    Option::IniFile ini(m_iniPath);
    ini.load();
    const int count = pendingCount(ini);
    if (count < 1) {
        return true;
    }
    QList<Entry> left;
    for (int i = 0; i < count; ++i) {
        const Entry entry{ini.value(Section, indexed(u"filezip"_s, i)), ini.value(Section, indexed(u"file"_s, i))};
        // Once one entry has failed, every later entry is kept as it is, in order and unchecked.
        if (!left.isEmpty()) {
            left.append(entry);
            continue;
        }
        if (!PluginFileName::isAcceptable(entry.filezip) || !PluginFileName::isAcceptable(entry.file)) {
            continue; // can never be installed
        }
        bool installed = false;
        try {
            // An InflateError counts the same as a false result.
            installed = Option::InflateFile(m_folder + u'/' + entry.filezip, m_folder + u'/' + entry.file);
        } catch (const Option::InflateError &) {
        }
        if (installed) {
            // The compressed file is removed only after it has been inflated.
            QFile::remove(m_folder + u'/' + entry.filezip);
        } else {
            left.append(entry);
        }
    }
    // With three pending entries where 01 fails, 00 is installed and [01, 02] are rewritten as 00
    // and 01 with num 2; the old key 02 is no longer read.
    for (int i = 0; i < left.size(); ++i) {
        ini.setValue(Section, indexed(u"filezip"_s, i), left.at(i).filezip);
        ini.setValue(Section, indexed(u"file"_s, i), left.at(i).file);
    }
    ini.setValue(Section, u"num"_s, QString::number(left.size()));
    ini.save();
    return left.isEmpty();
}

bool PluginUpgradeList::append(const NS_service::PluginInfo &info) const
{
    const QStringList files = info.FileNameList.value_or(QStringList());
    const QStringList addresses = info.FileNameList_download.value_or(QStringList());
    // Mismatched lists add nothing and return false.
    if (files.size() != addresses.size()) {
        return false;
    }
    Option::IniFile ini(m_iniPath);
    ini.load();
    const int count = pendingCount(ini);
    // The pairs go before the count, so a reader never sees a count that names missing pairs.
    for (int i = 0; i < files.size(); ++i) {
        // With two entries pending and three files, the pairs go to 02 to 04 and num becomes 5.
        ini.setValue(Section, indexed(u"filezip"_s, count + i), PluginFileName::localName(addresses.at(i)));
        ini.setValue(Section, indexed(u"file"_s, count + i), files.at(i));
    }
    ini.setValue(Section, u"num"_s, QString::number(count + files.size()));
    return ini.save();
}
