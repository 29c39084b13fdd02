#pragma once

#include <QString>

class QCoreApplication;

namespace Option {

/// Qt's own strings (standard buttons, edit menus, file dialogs) in Chinese, from the catalogue Qt ships
/// in its translations folder. The client speaks Chinese whatever the desktop's locale.
class QtTranslation
{
public:
    /// The catalogue's base name: "qtbase", read as qtbase_zh_CN.qm.
    static QString catalogue();
    /// Where Qt keeps its catalogues (QLibraryInfo::TranslationsPath).
    static QString defaultFolder();

    /// Loads the catalogue from `folder` and installs it into `application`, which owns it from then on.
    /// False when it is missing or unreadable: Qt's strings then stay English and nothing else changes.
    static bool install(QCoreApplication &application, const QString &folder = defaultFolder());
};

} // namespace Option
