/*
 * Loads and installs Qt's own Japanese translation, owned by the application.
 */
#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

bool installQtTranslations(QCoreApplication& application)
{
    auto* translator = new QTranslator(&application); // lives as long as the application
    // On a failed load or install the translator is deleted at once, so no unused translator stays
    // parented to the application.
    if (!translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    return true;
}

} // namespace platform
