#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

// Watches left and right presses on this program's own windows before the
// window under the pointer sees them, as long as it lives. The handler
// answers whether the press is swallowed; a swallowed press takes its release
// with it, so the window never sees half a click.
class LocalClickMonitor : public QObject {
    Q_OBJECT

public:
    struct Press {
        Qt::MouseButton button = Qt::NoButton;
        QPoint globalPos;
        // The press lands on a menu, the menu bar, the tray icon or a pop-up:
        // places the instruments leave alone.
        bool onMenuOrPopup = false;
    };
    using Handler = std::function<bool(const Press& press)>;

    explicit LocalClickMonitor(Handler handler, QObject* parent = nullptr);
    ~LocalClickMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler handler_;
    Qt::MouseButtons swallowed_;
};
