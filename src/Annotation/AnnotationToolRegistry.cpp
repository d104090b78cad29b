/*
 * Builds one renderer per supported tool type and hands out bare pointers to them, which the
 * registry owns and which hold until that type is registered again.
 */
#include "Annotation/AnnotationToolRegistry.h"

#include "Annotation/Tools/BlurTool.h"
#include "Annotation/Tools/EraserTool.h"
#include "Annotation/Tools/HighlighterTool.h"
#include "Annotation/Tools/PenTool.h"
#include "Annotation/Tools/TextTool.h"

AnnotationToolRegistry& AnnotationToolRegistry::shared()
{
    static AnnotationToolRegistry registry;
    return registry;
}

AnnotationToolRegistry::AnnotationToolRegistry()
{
    registerTool(std::make_shared<PenTool>());
    registerTool(std::make_shared<HighlighterTool>());
    registerTool(std::make_shared<EraserTool>());
    registerTool(std::make_shared<TextTool>());
    registerTool(std::make_shared<BlurTool>());
}

void AnnotationToolRegistry::registerTool(std::shared_ptr<const AnnotationTool> tool)
{
    // A null tool is ignored. std::move is only a cast here: the pointer is emptied by the
    // assignment itself, after toolType() has supplied the key.
    if (tool)
        m_tools[tool->toolType()] = std::move(tool);
}

const AnnotationTool* AnnotationToolRegistry::tool(ToolType type) const
{
    const auto it = m_tools.find(type);
    return it == m_tools.end() ? nullptr : it->second.get();
}
