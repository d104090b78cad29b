// Pelloquin's entry point.
#include "Core/Logger.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pelloquin"));
    QApplication::setOrganizationName(QStringLiteral("MorrowFell"));
    QApplication::setQuitOnLastWindowClosed(false);

    // The first use opens the log: rotation, then the session banner.
    Logger::shared();

    QSystemTrayIcon tray(QIcon::fromTheme(QStringLiteral("camera-photo")));
    QMenu menu;
    QObject::connect(menu.addAction(QStringLiteral("Quit")), &QAction::triggered, &app, &QApplication::quit);
    tray.setContextMenu(&menu);
    tray.setToolTip(QStringLiteral("Pelloquin"));
    tray.show();

    return app.exec();
}
