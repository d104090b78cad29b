#pragma once

#include "Annotation/ToolType.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// The capture's state a context menu is built from, read once per build.
struct ContextMenuState {
    std::optional<ToolType> currentTool;  // the application-wide tool
    bool isColorPickerMode = false;
    bool isLoupeActive = false;
    double magnificationLevel = 3.0;
    double zoom = 1.0;
    QUuid id;
    bool isLocked = false;
    bool lockToDisplay = false;
    bool isRulerActive = false;
    bool isGrayscale = false;
    bool isGhostMode = false;
    // Pinning to applications: offered only while smart restore is on.
    bool smartRestoreEnabled = false;
    QSet<QString> pinnedApps;
};
