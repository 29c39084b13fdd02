#include "Config.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

using namespace Qt::StringLiterals;

namespace Option {

namespace {

// A value with a comma reads back as a list; it is still one text here.
void readText(const QSettings &settings, const QString &key, QString &target)
{
    const QVariant value = settings.value(key);
    const QString text =
        (value.typeId() == QMetaType::QStringList ? value.toStringList().join(u',') : value.toString()).trimmed();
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

} // namespace

bool Config::load(const QString &path)
{
    if (!QFileInfo(path).isFile()) {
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
    readText(settings, u"pages/quotes"_s, quotesPageBase);
    readText(settings, u"pages/quoteView"_s, quoteViewPage);
    readText(settings, u"pages/register"_s, registerPage);
    readText(settings, u"pages/home"_s, homePage);
    readText(settings, u"pages/webSite"_s, webSite);
    readText(settings, u"pages/passwordRecovery"_s, passwordRecoveryPage);
    readText(settings, u"pages/software"_s, softwarePage);
    readText(settings, u"pages/chat"_s, chatPage);
    readText(settings, u"pages/broker"_s, brokerPage);
    readText(settings, u"pages/vip"_s, vipPage);
    readText(settings, u"pages/payment"_s, paymentPage);
    readText(settings, u"pages/groupApplication"_s, groupApplicationPage);
    readText(settings, u"service/supportExtension"_s, supportExtension);
    readText(settings, u"service/contestContact"_s, contestContact);
    return true;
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
