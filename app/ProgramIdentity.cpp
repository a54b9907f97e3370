#include "app/ProgramIdentity.h"

#include <QApplication>

static void initProgramResource()
{
    Q_INIT_RESOURCE(program);
}

namespace app {

QIcon programIcon()
{
    static const bool loaded = (initProgramResource(), true);
    Q_UNUSED(loaded);
    return QIcon(QStringLiteral(":/program/velkora-kabuka.svg"));
}

void applyProgramIdentity()
{
    QApplication::setWindowIcon(programIcon());
    // The desktop matches the windows to the menu's entry (and its icon) by this.
    QGuiApplication::setDesktopFileName(QStringLiteral("velkora-kabuka"));
}

} // namespace app
