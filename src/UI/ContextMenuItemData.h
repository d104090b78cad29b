#pragma once

#include "Annotation/ToolType.h"

#include <QMetaType>
#include <QPointer>
#include <QString>

#include <variant>

// What a context-menu item carries for its action (`QAction::data()`): the
// capture the menu was built for, plus one value whose meaning the action
// knows. An action that finds another shape does nothing.
struct ContextMenuItemData {
    struct BlurLevel {
        double radius = 0;
        double level = 0;
        bool operator==(const BlurLevel&) const = default;
    };
    // Hex colour or application identifier; size index, eraser size or
    // magnification level as whole numbers; text size, zoom or opacity.
    using Value = std::variant<std::monostate, QString, int, double, BlurLevel, ToolType>;

    QPointer<QObject> overlay;  // the capture (an OverlayWindow); null for magnification levels
    Value value;

    template <typename T>
    const T* get() const { return std::get_if<T>(&value); }
};

Q_DECLARE_METATYPE(ContextMenuItemData)
