#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// A desktop panel from Debian that hosts tray items over D-Bus, started on
// this test desktop the way a session starts it: its own settings (one panel
// along the bottom edge holding only its tray), its own home folder, and the
// helpers that the session bus starts for it reading that folder too. It is
// the real program a user runs, not a stand-in; it stops when this object goes.
//
// A D-Bus monitor records which methods of the items' menus and of the items
// themselves the panel calls.
class RealPanel {
public:
    enum class Host {
        xfcePanel,             // xfce4-panel 4.18 with its status tray
        lxqtPanel,             // lxqt-panel with its status notifier plugin
        mateIndicator,         // mate-panel with the Ayatana indicator applet
        mateNotificationArea,  // mate-panel with its own Notification Area
    };

    // Where xfce4-panel's panels sit: one along the bottom holding the tray,
    // or one along the top holding it and one down the right edge, so that
    // the work area is less than the screen at its top and its right, where
    // the program's notices go.
    enum class Edges { bottom, topAndRight };

    explicit RealPanel(Host host, Edges edges = Edges::bottom);
    ~RealPanel();
    RealPanel(const RealPanel&) = delete;
    RealPanel& operator=(const RealPanel&) = delete;

    // Starts the panel and waits until a tray host is registered with the
    // status-notifier watcher; false, with the reason in `why`, when it is not.
    bool start(QString* why);
    QString name() const;
    // The right half of the strip along the bottom of the screen where the
    // panel sits, in screen pixels: the tray is at its right end.
    QRect strip() const;
    // Methods of com.canonical.dbusmenu and org.kde.StatusNotifierItem the
    // panel has called so far, each named once, in the order first called.
    QStringList methodsCalled();

private:
    QProcess* run(const QString& program, const QStringList& arguments);
    void writeSettings();
    bool setBusEnvironment();

    Host host_;
    Edges edges_;
    QTemporaryDir home_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    std::unique_ptr<QProcess> monitor_;
    QByteArray monitored_;
    QStringList methods_;
};
