#include "RegistryValues.h"

#include <QSettings>

using namespace Qt::StringLiterals;

namespace Option {

namespace {
// No application name: every program of the client shares these values.
const QString kOrganisation = u"brightfen"_s;
} // namespace

QString RegistryValues::keyOf(Name name)
{
    switch (name) {
    case Name::Nid:
        return u"nid"_s;
    case Name::UserName:
        return u"userName"_s;
    case Name::UserPW:
        return u"userPW"_s;
    case Name::UserSV:
        return u"userSV"_s;
    case Name::WorkAreaHeight:
        return u"workAreaHeight"_s;
    }
    return {};
}

QString RegistryValues::read(Name name, const QString &defaultValue)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation);
    const QVariant value = settings.value(keyOf(name));
    if (!value.isValid()) {
        return defaultValue;
    }
    // An edited store may hold a list ("a,b" in an INI file): keep all of it rather than nothing.
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(u',');
    }
    return value.toString();
}

bool RegistryValues::write(Name name, const QString &value)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation);
    settings.setValue(keyOf(name), value);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

void RegistryValues::remove(Name name)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganisation);
    settings.remove(keyOf(name));
    settings.sync();
}

} // namespace Option
