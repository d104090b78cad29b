// Tool, colour, size, blur-level and zoom choices from a capture's menu. The
// tool is one application-wide state, so a tool chosen on one capture is given
// to every capture, through each capture's own setter so that each leaves its
// colour picker, crop mode and loupe as a tool change requires.
#include "UI/ContextMenuBuilder.h"

#include "Annotation/ToolManager.h"
#include "Core/Constants.h"
#include "Core/Logger.h"
#include "Overlay/OverlayWindow.h"

#include <cmath>

namespace {

OverlayWindow* captureIn(const ContextMenuItemData& data)
{
    return qobject_cast<OverlayWindow*>(data.overlay.data());
}

OverlayWindow* captureAlone(const ContextMenuItemData& data)
{
    return std::holds_alternative<std::monostate>(data.value) ? captureIn(data) : nullptr;
}

// Whether `tool` is the tool in use; with no capture there is none.
bool isActive(ToolType tool)
{
    const QList<OverlayWindow*> overlays = OverlayWindow::allOverlays();
    return !overlays.isEmpty() && overlays.first()->currentTool() == tool;
}

// The first entry of `sizes` that `size` matches within `tolerance` (exactly
// when it is 0), or -1.
template <typename Sizes>
int sizeIndex(const Sizes& sizes, double size, double tolerance)
{
    for (size_t i = 0; i < std::size(sizes); ++i) {
        const bool matches = tolerance == 0 ? sizes[i] == size : std::abs(sizes[i] - size) < tolerance;
        if (matches)
            return int(i);
    }
    return -1;
}

}  // namespace

void ContextMenuBuilder::syncToolToAllOverlays(std::optional<ToolType> tool)
{
    const QList<OverlayWindow*> overlays = OverlayWindow::allOverlays();
    OverlayWindow::selectToolOnAll(tool);
    Logger::shared().info(QStringLiteral("Tool ") + (tool ? ToolTypes::rawValue(*tool) : QStringLiteral("none"))
                          + QStringLiteral(" synced to ") + QString::number(overlays.size())
                          + QStringLiteral(" overlays"));
}

void ContextMenuBuilder::updateActiveTextInAllWindows()
{
    for (OverlayWindow* overlay : OverlayWindow::allOverlays())
        overlay->updateActiveTextAttributes();
}

// Choosing the tool this capture already has turns the tool off everywhere.
void ContextMenuBuilder::toggleTool(const ContextMenuItemData& data, ToolType tool)
{
    OverlayWindow* overlay = captureAlone(data);
    if (!overlay)
        return;
    syncToolToAllOverlays(overlay->currentTool() == tool ? std::nullopt : std::optional<ToolType>(tool));
}

void ContextMenuBuilder::selectNoTool(const ContextMenuItemData& data)
{
    if (captureAlone(data))
        syncToolToAllOverlays(std::nullopt);
}

void ContextMenuBuilder::calculateEraserAction(const ContextMenuItemData& data) { toggleTool(data, ToolType::eraser); }
void ContextMenuBuilder::selectPen(const ContextMenuItemData& data) { toggleTool(data, ToolType::pen); }
void ContextMenuBuilder::selectHighlighter(const ContextMenuItemData& data) { toggleTool(data, ToolType::highlighter); }
void ContextMenuBuilder::selectEraser(const ContextMenuItemData& data) { toggleTool(data, ToolType::eraser); }
void ContextMenuBuilder::selectTextTool(const ContextMenuItemData& data) { toggleTool(data, ToolType::text); }
void ContextMenuBuilder::selectBlur(const ContextMenuItemData& data) { toggleTool(data, ToolType::blur); }

// Choosing the colour the active tool already draws with turns the tool off;
// any other choice stores the colour and gives the tool to every capture.
void ContextMenuBuilder::chooseColor(const ContextMenuItemData& data, ToolType tool)
{
    const QString* hex = data.get<QString>();
    if (!captureIn(data) || !hex)
        return;
    ToolManager& tools = ToolManager::shared();
    const CodableColor color = CodableColor::fromHex(*hex);
    const CodableColor current = tool == ToolType::pen           ? tools.penColor()
                                 : tool == ToolType::highlighter ? tools.highlighterColor()
                                                                 : tools.textColor();
    if (current.hexString() == color.hexString() && isActive(tool)) {
        syncToolToAllOverlays(std::nullopt);
        return;
    }
    if (tool == ToolType::pen) {
        tools.setPenColor(color);
    } else if (tool == ToolType::highlighter) {
        tools.setHighlighterColor(color);
    } else {
        tools.setTextColor(color);
        tools.setTextColorSelected(true);
    }
    syncToolToAllOverlays(tool);
    // A text being typed takes the new colour at once.
    if (tool == ToolType::text)
        updateActiveTextInAllWindows();
}

void ContextMenuBuilder::setPenColor(const ContextMenuItemData& data) { chooseColor(data, ToolType::pen); }
void ContextMenuBuilder::setHighlighterColor(const ContextMenuItemData& data) { chooseColor(data, ToolType::highlighter); }
void ContextMenuBuilder::setTextColor(const ContextMenuItemData& data) { chooseColor(data, ToolType::text); }

void ContextMenuBuilder::setPenSize(const ContextMenuItemData& data)
{
    const int* index = data.get<int>();
    if (!captureIn(data) || !index)
        return;
    ToolManager& tools = ToolManager::shared();
    if (*index == sizeIndex(Constants::penSizes, tools.penSize(), 0) && isActive(ToolType::pen)) {
        syncToolToAllOverlays(std::nullopt);
        return;
    }
    tools.setPenSize(*index);
    syncToolToAllOverlays(ToolType::pen);
}

void ContextMenuBuilder::setHighlighterSize(const ContextMenuItemData& data)
{
    const int* index = data.get<int>();
    if (!captureIn(data) || !index)
        return;
    ToolManager& tools = ToolManager::shared();
    if (*index == sizeIndex(Constants::highlighterSizes, tools.highlighterSize(), 0.1)
        && isActive(ToolType::highlighter)) {
        syncToolToAllOverlays(std::nullopt);
        return;
    }
    tools.setHighlighterSize(*index);
    syncToolToAllOverlays(ToolType::highlighter);
}

void ContextMenuBuilder::setEraserSize(const ContextMenuItemData& data)
{
    const int* size = data.get<int>();
    if (!captureIn(data) || !size)
        return;
    ToolManager& tools = ToolManager::shared();
    if (*size == int(tools.eraserSize()) && isActive(ToolType::eraser)) {
        syncToolToAllOverlays(std::nullopt);
        return;
    }
    tools.setEraserSize(*size);
    syncToolToAllOverlays(ToolType::eraser);
}

void ContextMenuBuilder::setTextSize(const ContextMenuItemData& data)
{
    const double* size = data.get<double>();
    if (!captureIn(data) || !size)
        return;
    ToolManager::shared().setTextSize(*size);
    syncToolToAllOverlays(ToolType::text);
}

// A blur level never turns the blur tool off.
void ContextMenuBuilder::setBlurLevel(const ContextMenuItemData& data)
{
    OverlayWindow* overlay = captureIn(data);
    const ContextMenuItemData::BlurLevel* level = data.get<ContextMenuItemData::BlurLevel>();
    if (!overlay || !level)
        return;
    ToolManager& tools = ToolManager::shared();
    tools.setBlurIntensity(level->radius);
    tools.setBlurOpacity(level->level);
    if (overlay->currentTool() != ToolType::blur)
        syncToolToAllOverlays(ToolType::blur);
}

void ContextMenuBuilder::setZoom(const ContextMenuItemData& data)
{
    OverlayWindow* overlay = captureIn(data);
    const double* zoom = data.get<double>();
    if (overlay && zoom)
        overlay->setZoom(*zoom);
}

// This capture alone goes through its setter; the others see the tool through
// the shared state without their own clean-up.
void ContextMenuBuilder::setTool(const ContextMenuItemData& data)
{
    OverlayWindow* overlay = captureIn(data);
    const ToolType* tool = data.get<ToolType>();
    if (!overlay || !tool)
        return;
    overlay->setCurrentTool(*tool);
    ToolManager::shared().setCurrentTool(*tool);
}
