/*
 * Makes Chinese the process's default locale and loads Qt's own Simplified Chinese qtbase
 * translations into the running application, once per process, so dialogs that Qt draws match the
 * program's screens.
 */
#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qor::platform {

bool InstallQtChineseTranslations() {
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // The default locale is set on every call, even when the load below fails.
    QLocale::setDefault(chinese);
    // One translator for the process, owned by the application.
    static QTranslator* installed = nullptr;
    // Once a load has succeeded, later calls return true without loading again. After a failure,
    // the next call tries again.
    if (installed) return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

}  // namespace qor::platform
