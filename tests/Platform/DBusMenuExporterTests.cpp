// What a panel receives for each menu item: key combinations in the names
// panels parse (a name Qt's own export gets wrong loses the key in the
// panel), labels with their mnemonic marks, one check mark, and pictures
// tinted to read on any menu. The journey in PanelTrayJourneyX11Tests reads
// the same over the session bus.
#include "Platform/DBusMenuExporter.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

QIcon darkGlyph()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(QRect(3, 3, 10, 10), QColor(0x30, 0x30, 0x30));
    return QIcon(pixmap);
}

}  // namespace

TEST(DBusMenuExporter, KeyCombinationsUseTheNamesPanelsParse)
{
    const struct {
        QKeySequence sequence;
        QStringList parts;
    } cases[] = {
        {QKeySequence(Qt::ControlModifier | Qt::Key_Comma), {"Control", "comma"}},
        {QKeySequence(Qt::MetaModifier | Qt::ShiftModifier | Qt::Key_Backspace), {"Shift", "Super", "BackSpace"}},
        {QKeySequence(Qt::MetaModifier | Qt::Key_N), {"Super", "n"}},
        {QKeySequence(Qt::MetaModifier | Qt::ShiftModifier | Qt::Key_Z), {"Shift", "Super", "z"}},
        {QKeySequence(Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Space), {"Control", "Shift", "space"}},
        {QKeySequence(Qt::AltModifier | Qt::Key_F4), {"Alt", "F4"}},
        {QKeySequence(Qt::ControlModifier | Qt::Key_Plus), {"Control", "plus"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DBusMenuExporter::shortcutOf(c.sequence), DBusMenuShortcut{c.parts}) << c.sequence.toString().toStdString();
    // A key without a name is left out rather than sent as something a panel misreads.
    EXPECT_TRUE(DBusMenuExporter::shortcutOf(QKeySequence(Qt::ControlModifier | Qt::Key_MediaPlay)).isEmpty());
    EXPECT_TRUE(DBusMenuExporter::shortcutOf(QKeySequence()).isEmpty());
}

TEST(DBusMenuExporter, ItemsCarryTheirLabelStateAndOneCheckMark)
{
    QMenu menu;
    QAction* plain = menu.addAction(darkGlyph(), QStringLiteral("Save && Close_All"));
    plain->setEnabled(false);
    QAction* toggle = menu.addAction(darkGlyph(), QStringLiteral("&Hotkeys"));
    toggle->setCheckable(true);
    toggle->setChecked(true);
    QAction* separator = menu.addSeparator();
    QActionGroup group(&menu);
    QAction* choice = menu.addAction(QStringLiteral("One"));
    choice->setCheckable(true);
    group.addAction(choice);

    const QVariantMap plainProperties = DBusMenuExporter::propertiesOf(plain);
    EXPECT_EQ(plainProperties.value("label").toString(), QStringLiteral("Save & Close__All"));
    EXPECT_EQ(plainProperties.value("enabled"), QVariant(false));
    EXPECT_FALSE(plainProperties.contains("toggle-type"));

    const QVariantMap toggleProperties = DBusMenuExporter::propertiesOf(toggle);
    EXPECT_EQ(toggleProperties.value("label").toString(), QStringLiteral("_Hotkeys"));
    EXPECT_EQ(toggleProperties.value("toggle-type").toString(), QStringLiteral("checkmark"));
    EXPECT_EQ(toggleProperties.value("toggle-state").toInt(), 1);
    EXPECT_FALSE(toggleProperties.contains("icon-data")) << "a checked picture beside the check mark shows two";
    EXPECT_FALSE(toggleProperties.contains("enabled")) << "enabled is the default and is left out";

    EXPECT_EQ(DBusMenuExporter::propertiesOf(separator).value("type").toString(), QStringLiteral("separator"));
    EXPECT_EQ(DBusMenuExporter::propertiesOf(choice).value("toggle-type").toString(), QStringLiteral("radio"));
}

// A dark glyph would vanish on a dark menu: the picture sent is the glyph's
// shape in one middle colour, whatever colour it was drawn in.
TEST(DBusMenuExporter, PicturesAreTintedToReadOnDarkAndLightMenus)
{
    QAction action(darkGlyph(), QStringLiteral("Settings"));
    const QImage sent = QImage::fromData(DBusMenuExporter::propertiesOf(&action).value("icon-data").toByteArray());
    ASSERT_FALSE(sent.isNull());
    const QColor inside = sent.pixelColor(sent.width() / 2, sent.height() / 2);
    EXPECT_EQ(inside.alpha(), 255);
    EXPECT_GT(qGray(inside.rgb()), 0x60) << "the glyph is still dark";
    EXPECT_LT(qGray(inside.rgb()), 0xc0) << "the glyph is too light for a light menu";
    EXPECT_EQ(sent.pixelColor(0, 0).alpha(), 0) << "the glyph's shape is lost";
}
