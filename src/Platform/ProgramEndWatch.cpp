/*
 * Filters the application object's events and latches ended_ at its Quit event.
 */
#include "Platform/ProgramEndWatch.h"

#include <QCoreApplication>
#include <QEvent>

ProgramEndWatch::ProgramEndWatch()
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

bool ProgramEndWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit)
        ended_ = true;
    // False lets the event go on, so the program still ends.
    return false;
}
