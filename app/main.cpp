#include <QApplication>

#include "app/EntryRoutine.h"
#include "app/Fonts.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    app::installFontSubstitutions();
    return app::runEntryRoutine();
}
