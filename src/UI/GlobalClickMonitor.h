#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class GlobalButtonMonitor;

// Watches left and right presses on the desktop and in other programs as
// long as it lives; they reach those programs whatever the handler does.
// Presses on this program's own windows are left to a LocalClickMonitor.
class GlobalClickMonitor : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(Qt::MouseButton button, QPoint globalPos)>;

    GlobalClickMonitor(GlobalButtonMonitor& buttons, Handler handler, QObject* parent = nullptr);
    ~GlobalClickMonitor() override;

private:
    GlobalButtonMonitor& buttons_;
    Handler handler_;
};
