#include "Platform/MessageBoxAlert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon iconFor(Alert::Style style)
{
    switch (style) {
    case Alert::Style::Warning: return QMessageBox::Warning;
    case Alert::Style::Critical: return QMessageBox::Critical;
    case Alert::Style::Informational: break;
    }
    return QMessageBox::Information;
}

// The first button accepts; with more than one, the last is the way out
// (Escape), which matches how the alerts order "Save … Cancel".
QMessageBox::ButtonRole roleFor(int index, int count)
{
    if (index == 0)
        return QMessageBox::AcceptRole;
    if (index == count - 1)
        return QMessageBox::RejectRole;
    return QMessageBox::ActionRole;
}

}  // namespace

int MessageBoxAlert::run(const Request& request)
{
    QMessageBox box;
    box.setIcon(iconFor(request.style));
    box.setText(request.messageText);
    box.setInformativeText(request.informativeText);
    box.setWindowTitle(request.messageText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);

    const QStringList titles = request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < titles.size(); ++i)
        buttons.append(box.addButton(titles.at(i), roleFor(i, int(titles.size()))));
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    if (titles.size() > 1)
        box.setEscapeButton(buttons.last());

    box.exec();
    const int chosen = int(buttons.indexOf(box.clickedButton()));
    return chosen >= 0 ? chosen : dismissed;
}
