// Qt's own texts (the file dialog, the standard buttons of dialogs and boxes)
// in Japanese, as every text of the programs is, whatever the user's locale.
#pragma once

class QCoreApplication;

namespace platform {

// Loads Qt's Japanese translation (qtbase_ja from Qt's translations folder,
// Debian's qt6-translations-l10n) into the application. False when it is not
// installed: Qt's texts then stay English.
bool installQtTranslations(QCoreApplication& application);

} // namespace platform
