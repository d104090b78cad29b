#include "Platform/MessageBoxAlert.h"

#include "Platform/MessageBoxFit.h"
#include "Platform/ProgramEndWatch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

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

int MessageBoxAlert::widthForTitle(const QString& title, const QFont& font)
{
    QFont bold = font;
    bold.setBold(true);
    // The bar holds the window's icon before the title and up to three
    // buttons after it; title bar themes commonly draw their text bold.
    constexpr int barDecorations = 140;
    return QFontMetrics(bold).horizontalAdvance(title) + barDecorations;
}

QList<QAbstractButton*> MessageBoxAlert::prepare(QMessageBox& box, const Request& request)
{
    box.setIcon(iconFor(request.style));
    // The title bar already says the message; the body says only the
    // explanation, so no alert reads its title twice.
    box.setWindowTitle(request.messageText);
    box.setText(request.informativeText.isEmpty() ? request.messageText : request.informativeText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);

    const QStringList titles = request.buttons.isEmpty() ? QStringList{text(QStringLiteral("ok"))} : request.buttons;
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < titles.size(); ++i)
        buttons.append(box.addButton(titles.at(i), roleFor(i, int(titles.size()))));
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    if (titles.size() > 1)
        box.setEscapeButton(buttons.last());

    // A message box sizes itself by its body and leaves the title to the
    // window manager, which cuts a long one to fit a narrow box ("Pelloq…
    // xpectedly"). An empty row as wide as the title needs keeps it whole;
    // the box still wraps its texts at its own upper limit.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(widthForTitle(request.messageText, box.font()), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    new MessageBoxFit(&box);
    return buttons;
}

int MessageBoxAlert::run(const Request& request)
{
    QMessageBox box;
    // Raised by the program on its own while the user works in another
    // program: the alert must not take the keys typed there.
    const bool userWorksElsewhere = request.raisedUnasked && !QApplication::activeWindow();
    if (userWorksElsewhere) {
        // Mapped with a user time of 0, which window managers read as "do
        // not focus". Set before the box makes its window, which takes the
        // attribute only then.
        box.setAttribute(Qt::WA_ShowWithoutActivating);
        // And not modal: Qt asks the window manager to activate a modal
        // window the moment it is mapped, whatever its user time, and
        // openbox and xfwm4 both grant it, so the alert took the keys typed
        // in the program the user had just clicked into. Set before the
        // window's flags, which a message box sets anew with its modality
        // (the alert lost its place above our other windows).
        box.setWindowModality(Qt::NonModal);
    }
    const QList<QAbstractButton*> buttons = prepare(box, request);
    // The program ending while the alert waits closes it on the way out, as
    // if its way-out button had been pressed: that is no answer.
    const ProgramEndWatch ending;
    if (userWorksElsewhere) {
        // It waits beside the other program, an ordinary window that takes
        // the keyboard once clicked or switched to.
        QEventLoop answered;
        QObject::connect(&box, &QDialog::finished, &answered, &QEventLoop::quit);
        box.show();
        answered.exec(QEventLoop::DialogExec);
    } else {
        box.exec();
    }
    if (ending.ended())
        return unanswered;
    const int chosen = int(buttons.indexOf(box.clickedButton()));
    return chosen >= 0 ? chosen : dismissed;
}
