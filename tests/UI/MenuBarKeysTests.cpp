// The menu bar's keys in windows other than the one carrying the bar, on the
// offscreen platform: the bar is never shown, as when another window of the
// program is in front.
#include "UI/MenuBarKeys.h"

#include "support/TestEnvironment.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A widget that handles Meta+R itself and says so when Qt asks, and notes
// every other key that reaches it.
class RulerKeyWidget : public QWidget {
public:
    int presses = 0;
    QList<QKeyCombination> otherKeys;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride && isRulerKey(*static_cast<QKeyEvent*>(event))) {
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (isRulerKey(*event)) {
            ++presses;
            return;
        }
        if (event->key() != Qt::Key_Meta)
            otherKeys.append(event->keyCombination());
        QWidget::keyPressEvent(event);
    }

private:
    static bool isRulerKey(const QKeyEvent& event)
    {
        return event.key() == Qt::Key_R && event.modifiers() == Qt::MetaModifier;
    }
};

class MenuBarKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QMenu* tools = bar.addMenu(QStringLiteral("Tools"));
        text = add(tools, Qt::MetaModifier | Qt::Key_T);
        ruler = add(tools, Qt::MetaModifier | Qt::Key_R);
        help = add(tools, Qt::ControlModifier | Qt::Key_Question);
        undo = add(tools, Qt::ControlModifier | Qt::Key_Z);
        undo->setShortcutContext(Qt::WindowShortcut);  // a window's own editing key
        new MenuBarKeys(&bar, [this](QAction* item) { return !refused.contains(item); });

        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit;
        claimer = new RulerKeyWidget;
        claimer->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(field);
        layout->addWidget(claimer);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return QApplication::activeWindow() == &window; }));
    }

    QAction* add(QMenu* menu, QKeyCombination key)
    {
        QAction* action = menu->addAction(QString::number(key.toCombined()));
        action->setShortcut(key);
        action->setShortcutContext(Qt::ApplicationShortcut);
        QObject::connect(action, &QAction::triggered, [this, action] { triggered.append(action); });
        return action;
    }

    QMenuBar bar;  // never shown
    QWidget window;
    QLineEdit* field = nullptr;
    RulerKeyWidget* claimer = nullptr;
    QAction* text = nullptr;
    QAction* ruler = nullptr;
    QAction* help = nullptr;
    QAction* undo = nullptr;
    QList<QAction*> triggered;
    // Items that validation would disable now, although they stay enabled.
    QList<QAction*> refused;
};

}  // namespace

// In a text field of another window: the menu's key runs its item once and
// types nothing; the letters typed are the field's.
TEST_F(MenuBarKeysTest, AKeyTheFocusedWidgetLeavesRunsTheItemOnce)
{
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("milk"));
    QTest::keyClick(field, Qt::Key_T, Qt::MetaModifier);
    QTest::keyClick(field, Qt::Key_Question, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(triggered, (QList<QAction*>{text, help}));
    EXPECT_EQ(field->text(), QStringLiteral("milk"));
}

// What the menu leaves alone: a key the focused widget claims as its own, an
// item that is disabled, and a window's own editing key.
TEST_F(MenuBarKeysTest, KeysThatAreNotTheMenusStayWhereTheyWere)
{
    claimer->setFocus();
    QTest::keyClick(claimer, Qt::Key_R, Qt::MetaModifier);
    EXPECT_EQ(claimer->presses, 1);

    text->setEnabled(false);
    QTest::keyClick(claimer, Qt::Key_T, Qt::MetaModifier);
    QTest::keyClick(claimer, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(triggered.isEmpty());
}

// An item that validation disables at the moment of the press (its menu is
// closed, so it still reads as enabled) leaves its key to the focused window;
// once valid again the key is the menu's.
TEST_F(MenuBarKeysTest, AKeyOfAnItemThatWouldNotRunReachesTheFocusedWindow)
{
    claimer->setFocus();
    refused = {text};
    QTest::keyClick(claimer, Qt::Key_T, Qt::MetaModifier);
    EXPECT_TRUE(triggered.isEmpty());
    EXPECT_EQ(claimer->otherKeys, (QList<QKeyCombination>{Qt::MetaModifier | Qt::Key_T}));

    refused.clear();
    QTest::keyClick(claimer, Qt::Key_T, Qt::MetaModifier);
    EXPECT_EQ(triggered, QList<QAction*>{text});
    EXPECT_EQ(claimer->otherKeys.size(), 1);
}
