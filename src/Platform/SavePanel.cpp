/*
 * Chooses between an installed panel and the real one, and fits file names to a format.
 */
#include "Platform/SavePanel.h"

#include "Platform/FileDialogSavePanel.h"

namespace {
SavePanel* installed = nullptr;
}

SavePanel::~SavePanel() = default;

QString SavePanel::nameForFormat(const QString& currentName, const QString& extension)
{
    QString base = currentName;
    const qsizetype dot = base.lastIndexOf('.');
    // A leading dot is no extension: ".notes" becomes ".notes.png", while "a.tar.gz" becomes
    // "a.tar.png".
    if (dot > 0)
        base.truncate(dot);
    return base + '.' + extension;
}

SavePanel& SavePanel::shared()
{
    static FileDialogSavePanel real;
    return installed ? *installed : real;
}

SavePanel* SavePanel::setShared(SavePanel* panel)
{
    SavePanel* previous = installed;
    installed = panel;
    return previous;
}
