/*
 * Answers questions about a tool type from one constant table, and converts types to and from
 * their persisted names. Lookups by type index the table directly, whereas reading a name searches
 * its rows. The JSON functions build on the name functions, so a renamed row changes what can be
 * read back from stored data.
 */
#include "Annotation/ToolType.h"

#include <algorithm>

#include "Core/Constants.h"

namespace {

struct ToolTypeInfo {
    ToolType type;
    const char* rawValue;
    // Null for pen and highlighter, so defaultColor must handle those two before it reads this
    // field.
    const char* defaultColorHex;
    double defaultLineWidth;
    double defaultOpacity;
    bool isDrawingTool;
};

// One row per case, in declaration order. The pen and highlighter colours
// come from Constants (a null here).
constexpr std::array<ToolTypeInfo, 7> kTable{{
    {ToolType::pen, "pen", nullptr, Constants::penSizes[1], 1.0, true},
    {ToolType::highlighter, "highlighter", nullptr, Constants::highlighterSizes[1],
     Constants::defaultHighlighterOpacity, true},
    {ToolType::eraser, "eraser", "#000000", 20, 1.0, true},
    {ToolType::text, "text", "#000000", 0, 1.0, true},
    {ToolType::blur, "blur", "#888888", 10, 1.0, true},
    {ToolType::stickyNote, "stickyNote", "#FFEB3B", 0, 1.0, true},
    {ToolType::crop, "crop", "#000000", 1, 1.0, false},
}};

// Uses the enum value as row number without a range check: stickyNote is 5 and must be the sixth
// row. A new or moved enum case needs the same change in kTable.
const ToolTypeInfo& info(ToolType type)
{
    return kTable[std::size_t(type)];
}

}  // namespace

namespace ToolTypes {

const std::array<ToolType, 7>& allCases()
{
    static const std::array<ToolType, 7> cases = [] {
        std::array<ToolType, 7> result{};
        std::transform(kTable.begin(), kTable.end(), result.begin(), [](const ToolTypeInfo& row) { return row.type; });
        return result;
    }();
    return cases;
}

QString rawValue(ToolType type)
{
    return QString::fromLatin1(info(type).rawValue);
}

std::optional<ToolType> fromRawValue(const QString& rawValue)
{
    for (const ToolTypeInfo& row : kTable) {
        if (rawValue == QLatin1String(row.rawValue))
            return row.type;
    }
    return std::nullopt;
}

CodableColor defaultColor(ToolType type)
{
    if (type == ToolType::pen)
        return CodableColor::fromHex(Constants::defaultPenColor());
    if (type == ToolType::highlighter)
        return CodableColor::fromHex(Constants::defaultHighlighterColor());
    return CodableColor::fromHex(QString::fromLatin1(info(type).defaultColorHex));
}

// The eraser's 20 and the blur's 10 are also written as start values in ToolManager.h; changing
// one place leaves the other as it was.
double defaultLineWidth(ToolType type)
{
    return info(type).defaultLineWidth;
}

double defaultOpacity(ToolType type)
{
    return info(type).defaultOpacity;
}

bool isDrawingTool(ToolType type)
{
    return info(type).isDrawingTool;
}

QJsonValue toJson(ToolType type)
{
    return rawValue(type);
}

// Separates a value of the wrong kind from an unknown name: 3 fails as "not text", "Pen" as an
// unknown tool because case counts.
Result<ToolType> fromJson(const QJsonValue& json)
{
    if (!json.isString())
        return Result<ToolType>::failure(QStringLiteral("toolType: not text"));
    if (const auto type = fromRawValue(json.toString()))
        return *type;
    return Result<ToolType>::failure(QStringLiteral("toolType: unknown tool \"%1\"").arg(json.toString()));
}

}  // namespace ToolTypes
