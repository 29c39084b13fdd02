/*
 * Reads client settings from INI files into a Config and hands the service part to
 * NS_service::ServiceSettings. loadAll reads each given file in order. A key present in a later
 * file replaces the value from an earlier one, while absent or blank keys keep what was there,
 * starting from the built-in defaults. After all files are read, pagesFollowService moves web
 * pages still at their defaults onto a changed service origin. serviceValues converts seconds to
 * milliseconds, and apply publishes them.
 */
#include "Config.h"

#include "SettingInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

#include <utility>

using namespace Qt::StringLiterals;

namespace Option {

namespace {

// A value with a comma reads back as a list; it is still one text here.
void readText(const QSettings &settings, const QString &key, QString &target)
{
    const QVariant value = settings.value(key);
    const QString text =
        (value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString()).trimmed();
    // A blank or absent key leaves target unchanged, which lets a later file override only the
    // keys it names.
    if (!text.isEmpty()) {
        target = text;
    }
}

void readSeconds(const QSettings &settings, const QString &key, int &target)
{
    bool ok = false;
    const int seconds = settings.value(key).toString().trimmed().toInt(&ok);
    // Kept below what milliseconds in an int can hold.
    if (ok && seconds > 0 && seconds <= 24 * 3600) {
        target = seconds;
    }
}

/// The web pages, by their key in the file's [pages] section.
const std::pair<QString, QString Config::*> pages[] = {
    {u"quotes"_s, &Config::quotesPageBase}, {u"quoteView"_s, &Config::quoteViewPage},
    {u"register"_s, &Config::registerPage}, {u"home"_s, &Config::homePage},
    {u"webSite"_s, &Config::webSite},       {u"passwordRecovery"_s, &Config::passwordRecoveryPage},
    {u"software"_s, &Config::softwarePage}, {u"chat"_s, &Config::chatPage},
    {u"broker"_s, &Config::brokerPage},     {u"vip"_s, &Config::vipPage},
    {u"payment"_s, &Config::paymentPage},   {u"groupApplication"_s, &Config::groupApplicationPage},
};

/// scheme://host[:port] of an absolute http or https address; empty otherwise.
QString originOf(const QString &address)
{
    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty() || (url.scheme() != u"http"_s && url.scheme() != u"https"_s)) {
        return {};
    }
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

} // namespace

bool Config::load(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
        // A missing file, or one QSettings cannot read, is skipped by loadAll and not listed as
        // read.
        return false;
    }
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        return false;
    }
    readText(settings, u"service/address"_s, serviceAddress);
    readText(settings, u"service/namespaceUri"_s, namespaceUri);
    readText(settings, u"service/headerUserName"_s, headerUserName);
    readText(settings, u"service/supportTelephone"_s, supportTelephone);
    readSeconds(settings, u"service/connectTimeoutSeconds"_s, connectTimeoutSeconds);
    readSeconds(settings, u"service/totalTimeoutSeconds"_s, totalTimeoutSeconds);
    QString caFile;
    readText(settings, u"service/tlsCaFile"_s, caFile);
    if (!caFile.isEmpty()) {
        // A relative name is beside the file that gives it, not wherever the client was started from.
        tlsCaFile = QDir::cleanPath(QFileInfo(path).absoluteDir().absoluteFilePath(caFile));
    }
    for (const auto &[key, member] : pages) {
        readText(settings, u"pages/"_s + key, this->*member);
    }
    readText(settings, u"service/supportExtension"_s, supportExtension);
    readText(settings, u"service/contestContact"_s, contestContact);
    return true;
}

QStringList Config::layeredPaths(const QString &programFolder, const QString &systemPath)
{
    // Order matters: loadAll reads these first to last, so the program folder's file overrides the
    // user's, which overrides the system one.
    return {systemPath, SettingInfo::userFolder() + u'/' + fileName(), programFolder + u'/' + fileName()};
}

QStringList Config::loadAll(const QStringList &paths)
{
    QStringList read;
    for (const QString &path : paths) {
        if (load(path)) {
            read.append(path);
        }
    }
    pagesFollowService();
    return read;
}

void Config::pagesFollowService()
{
    // A default-constructed Config holds the built-in values to compare against.
    const Config defaults;
    const QString from = originOf(defaults.serviceAddress);
    const QString to = originOf(serviceAddress);
    // Nothing changes when the service address is not an absolute http or https address, or when
    // its origin is unchanged.
    if (to.isEmpty() || to == from) {
        return;
    }
    for (const auto &[key, member] : pages) {
        QString &page = this->*member;
        if (page == defaults.*member && page.startsWith(from)) {
            page = to + page.mid(from.size());
        }
    }
}

NS_service::ServiceSettings::Values Config::serviceValues() const
{
    NS_service::ServiceSettings::Values values;
    values.defaultAddress = serviceAddress;
    values.namespaceUri = namespaceUri;
    values.headerUserName = headerUserName;
    values.supportTelephone = supportTelephone;
    values.connectTimeoutMs = connectTimeoutSeconds * 1000;
    values.totalTimeoutMs = totalTimeoutSeconds * 1000;
    values.tlsCaFile = tlsCaFile;
    return values;
}

void Config::apply() const
{
    NS_service::ServiceSettings::setValues(serviceValues());
}

} // namespace Option
