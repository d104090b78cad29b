#pragma once

#include <QMainWindow>

#include <functional>

class QLabel;
class QMenuBar;

// The program's main window while it shows in the taskbar: it carries the
// main menu bar and a small card with the program's icon, name and the
// shortcut that starts a capture. Closing it is a request to quit, which the
// owner answers; the window stays unless the program ends.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);

    // Replaces the menu bar and sizes the window so that every menu title fits.
    void installMenuBar(QMenuBar* bar);
    // The line under the name, e.g. "New Capture: Meta+N".
    void setShortcutText(const QString& text);

    std::function<void()> onCloseRequested;
    // Called when the window comes back from being minimised.
    std::function<void()> onRestored;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fitToContents();

    QLabel* shortcutLabel_ = nullptr;
};
