/*
 * Starts the program: it picks the display platform before QApplication exists, then sets
 * identity, font substitutions and Qt translations, and runs the entry routine.
 */
#include <QApplication>

#include "app/DisplayPlatform.h"
#include "app/EntryRoutine.h"
#include "app/Fonts.h"
#include "app/ProgramIdentity.h"
#include "platform/QtTranslations.h"

int main(int argc, char** argv)
{
    app::chooseDisplayPlatform(); // read when the application starts
    QApplication application(argc, argv);
    app::applyProgramIdentity();
    app::installFontSubstitutions();
    platform::installQtTranslations(application);
    return app::runEntryRoutine();
}
