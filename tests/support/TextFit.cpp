/*
 * Checks that a window fits a given space and shows its texts whole. clippedTexts() walks the
 * widgets below the window and compares the size each has with the size it asks for, turning every
 * shortfall into a line from describe(). The two expect functions show the window first, because
 * sizes and scroll bars settle only with the layout, and then test its size, its scroll areas and
 * its texts in that order. commonScreens() supplies screen sizes and scales.
 */
#include "support/TextFit.h"

#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace TextFit {

namespace {

QString describe(const QWidget* widget, const QString& text, const QSize& needed)
{
    return QStringLiteral("%1 \"%2\": %3x%4, needs %5x%6")
        .arg(QString::fromLatin1(widget->metaObject()->className()), text.left(60))
        .arg(widget->width())
        .arg(widget->height())
        .arg(needed.width())
        .arg(needed.height());
}

// Goes by the class name in the meta-object, so classes derived from ElidedLabel count too and its
// header is not needed here. Renaming that class would make this false without a compile error.
bool elidesOnPurpose(const QLabel* label)
{
    return label->inherits("ElidedLabel");
}

}  // namespace

std::string CommonScreen::name() const
{
    return QStringLiteral("%1x%2 at %3x").arg(pixels.width()).arg(pixels.height()).arg(scale).toStdString();
}

const std::vector<CommonScreen>& commonScreens()
{
    static const std::vector<CommonScreen> screens = {{{1366, 768}, 1}, {{1366, 768}, 2}, {{1920, 1080}, 1}, {{1920, 1080}, 2}};
    return screens;
}

QStringList clippedTexts(const QWidget* window)
{
    QStringList found;
    for (const QWidget* widget : window->findChildren<QWidget*>()) {
        // Asks whether the widget would show if the window did, so this also works before the
        // window is shown, and hidden parts are passed over.
        if (!widget->isVisibleTo(window))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->text().isEmpty() || elidesOnPurpose(label))
                continue;
            // A wrapped label can be narrower than its size hint and still show everything by
            // growing taller, so only its height at the present width counts: 200x32 with 48
            // needed is reported as needing 200x48.
            if (label->wordWrap()) {
                const int needed = label->heightForWidth(label->width());
                if (label->height() < needed)
                    found << describe(label, label->text(), QSize(label->width(), needed));
            } else {
                const QSize hint = label->sizeHint();
                if (label->width() < hint.width() || label->height() < hint.height())
                    found << describe(label, label->text(), hint);
            }
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            if (button->text().isEmpty())
                continue;
            const QSize hint = button->sizeHint();
            if (button->width() < hint.width() || button->height() < hint.height())
                found << describe(button, button->text(), hint);
        } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
            // A combo box is judged by its width alone.
            const QSize hint = combo->sizeHint();
            if (combo->width() < hint.width())
                found << describe(combo, combo->currentText(), hint);
        }
    }
    return found;
}

void expectWholeWithoutScrolling(QWidget& window, QSize room)
{
    // Without this, a window with no scroll area would pass, as the loop over the areas would have
    // nothing to check.
    ASSERT_NE(window.findChild<QScrollArea*>(), nullptr);
    expectWholeInRoom(window, room);
}

void expectWholeInRoom(QWidget& window, QSize room)
{
    window.show();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return window.isVisible(); }));
    EXPECT_LE(window.width(), room.width());
    EXPECT_LE(window.height(), room.height());
    for (const QScrollArea* area : window.findChildren<QScrollArea*>()) {
        // The scroll bar settles with the layout, a moment after the show.
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return area->verticalScrollBar()->maximum() == 0; }))
            << window.height() << " high, " << area->verticalScrollBar()->maximum() << " more to scroll";
        // A range of zero does not prove the bar is gone, since a bar can stay on view with
        // nothing to scroll, so this is waited for separately.
        EXPECT_TRUE(TestEnvironment::waitFor([&] { return !area->verticalScrollBar()->isVisible(); }))
            << "a scroll bar with nothing to scroll";
    }
    // Comes last, after the waits, so that the texts are measured in the settled layout.
    EXPECT_TRUE(clippedTexts(&window).isEmpty()) << clippedTexts(&window).join("; ").toStdString();
}

}  // namespace TextFit
