/*
 * Loads Qt's zh_CN catalogue whatever the system's locale is and installs it into the application,
 * which becomes its parent.
 */
#include "QtTranslation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace Option {

QString QtTranslation::catalogue()
{
    return u"qtbase"_s;
}

QString QtTranslation::defaultFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool QtTranslation::install(QCoreApplication &application, const QString &folder)
{
    auto *translator = new QTranslator(&application);
    // QTranslator tries the names built from the locale, prefix and base name, such as
    // qtbase_zh_CN.qm and then qtbase_zh.qm, in folder.
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), catalogue(), u"_"_s, folder)) {
        qWarning() << "Qt's Chinese strings not found in" << folder << "- standard buttons stay English";
        // Deleted at once; as a child of the application it would otherwise live until the
        // application goes away.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace Option
