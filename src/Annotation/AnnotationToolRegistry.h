#pragma once

#include <map>
#include <memory>

#include "Annotation/Tools/AnnotationTool.h"

// The application-wide map from a tool type to the renderer of its strokes:
// pen, highlighter, eraser, text and blur. Note callouts and crop have none.
class AnnotationToolRegistry {
public:
    static AnnotationToolRegistry& shared();

    // Files the renderer under its own tool type, replacing any before it.
    void registerTool(std::shared_ptr<const AnnotationTool> tool);
    // Null when no renderer is registered for `type`.
    const AnnotationTool* tool(ToolType type) const;

    // A registry with the standard renderers, for tests that change one.
    AnnotationToolRegistry();

private:
    std::map<ToolType, std::shared_ptr<const AnnotationTool>> m_tools;
};
