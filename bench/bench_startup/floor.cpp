// The floor of bench_startup: a bare Qt Widgets main window with a menu, a
// toolbar and an MDI area, from process start to shown. Prints "shown NS"
// (nanoseconds since main) once the window is exposed, then ends.
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QToolBar>
#include <QWindow>
#include <cstdio>

int main(int argc, char** argv)
{
    QElapsedTimer sinceMain;
    sinceMain.start();
    QApplication application(argc, argv);
    QMainWindow window;
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Run"));
    file->addAction(QStringLiteral("Exit"));
    QToolBar* tools = window.addToolBar(QStringLiteral("Tools"));
    for (const char* name : {"Run", "Speed", "Exit"})
        tools->addAction(QString::fromLatin1(name));
    window.setCentralWidget(new QMdiArea);
    window.resize(1040, 681);
    window.show();
    while (!window.windowHandle() || !window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    std::printf("shown %lld\n", static_cast<long long>(sinceMain.nsecsElapsed()));
    std::fflush(stdout);
    return 0;
}
