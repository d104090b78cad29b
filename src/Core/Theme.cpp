#include "Core/Theme.h"

#include <QFontDatabase>
#include <optional>

namespace {

QFont systemFont(int size, std::optional<QFont::Weight> weight = std::nullopt)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(size);
    font.setWeight(weight.value_or(QFont::Normal));
    return font;
}

}  // namespace

QFont Theme::Fonts::heroTitle() { return systemFont(24, QFont::Bold); }
QFont Theme::Fonts::large() { return systemFont(19); }
QFont Theme::Fonts::body() { return systemFont(15); }
QFont Theme::Fonts::secondaryLabel() { return systemFont(13, QFont::Normal); }
QFont Theme::Fonts::caption() { return systemFont(11); }
QFont Theme::Fonts::welcomeTitle() { return systemFont(26, QFont::Bold); }
QFont Theme::Fonts::featureTitle() { return systemFont(13, QFont::DemiBold); }
QFont Theme::Fonts::legal() { return systemFont(10); }
