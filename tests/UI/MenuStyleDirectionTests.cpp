// The program's style in a right-to-left language: a key combination in a
// menu and a path in a left-to-right box read as they are typed.
#include "UI/MenuStyle.h"

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// The widget as the window it is in paints it: with a painter that starts
// in the program's direction, whatever the widget's own.
QImage drawn(QWidget& widget)
{
    widget.ensurePolished();
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setLayoutDirection(QGuiApplication::layoutDirection());
    widget.render(&painter);
    return image;
}

}  // namespace

TEST(MenuStyle, APathInALeftToRightBoxReadsLeftToRightInARightToLeftProgram)
{
    MenuStyle style;
    auto folders = [&] {
        auto box = std::make_unique<QComboBox>();
        box->setStyle(&style);
        box->addItem(QStringLiteral("/home/ana/Pictures"));
        box->setLayoutDirection(Qt::LeftToRight);
        box->resize(260, 30);
        return box;
    };
    const auto left = folders();
    const QImage asTyped = drawn(*left);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    const auto right = folders();
    const QImage inArabic = drawn(*right);
    QApplication::setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(inArabic, asTyped) << "the path's slashes moved";
}

TEST(MenuStyle, AMenuKeyStaysLeftToRight)
{
    EXPECT_EQ(MenuStyle::withKeyLeftToRight(QStringLiteral("الإعدادات…\tCtrl+,")),
              QStringLiteral("الإعدادات…\t") + QChar(0x202A) + QStringLiteral("Ctrl+,") + QChar(0x202C));
    EXPECT_EQ(MenuStyle::withKeyLeftToRight(QStringLiteral("حول")), QStringLiteral("حول"));
}

// A menu keeps the direction of the language it was built in when the
// program changes language without a restart: drawn after the change, it is
// the menu drawn before it, key texts and ellipses where they were.
TEST(MenuStyle, AMenuDrawsInItsOwnDirectionWhateverTheProgramsIs)
{
    MenuStyle style;
    const struct {
        const char* name;
        Qt::LayoutDirection built;
        QStringList items;
    } cases[] = {
        {"English in an Arabic program", Qt::LeftToRight, {QStringLiteral("Settings…\tCtrl+,"), QStringLiteral("About Pelloquin")}},
        {"Arabic in an English program", Qt::RightToLeft,
         {QString::fromUtf8("الإعدادات…\tCtrl+,"), QString::fromUtf8("حول Pelloquin")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto menuFor = [&] {
            auto menu = std::make_unique<QMenu>();
            menu->setStyle(&style);
            menu->setLayoutDirection(c.built);
            for (const QString& item : c.items)
                menu->addAction(item);
            menu->resize(menu->sizeHint());
            return menu;
        };
        QApplication::setLayoutDirection(c.built);
        const auto before = menuFor();
        const QImage asBuilt = drawn(*before);
        QApplication::setLayoutDirection(c.built == Qt::LeftToRight ? Qt::RightToLeft : Qt::LeftToRight);
        const auto after = menuFor();
        const QImage afterTheChange = drawn(*after);
        QApplication::setLayoutDirection(Qt::LeftToRight);
        EXPECT_EQ(afterTheChange, asBuilt) << "the menu moved its texts with the program's direction";
    }
}
