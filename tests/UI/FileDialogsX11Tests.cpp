// The save dialog and the auto-save folder chooser at 2x on a 1366x768
// screen under xfwm4, in the frame theme Xfce uses at 2x, with xfce4-panel
// along the bottom, in every language the program speaks: each lies whole,
// title bar and borders included, inside the area the panel leaves free, its
// buttons and file-type list are on the screen, and no column heading of its
// file list is cut.
#include "Core/LanguageManager.h"
#include "Platform/FileDialogSavePanel.h"
#include "UI/GeneralPreferencesViewController.h"
#include "support/RealPanel.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTreeView>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Every window of this program is drawn at 2x; set before the application
// starts, as a user's desktop sets it.
const bool scaledTwice = qputenv("QT_SCALE_FACTOR", "2");

// The window with its title bar and borders as the window manager frames it,
// in the screen's pixels; null until it is framed.
QRect framed(QWidget* window)
{
    const QString id = QString::number(window->winId());
    const QList<int> sides = XTools::propertyNumbers(QString::fromUtf8(
        TestEnvironment::runProgram(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")})));
    const QString info = QString::fromUtf8(TestEnvironment::runProgram(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}));
    const auto number = [&](const char* label) {
        const auto match = QRegularExpression(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)")).match(info);
        return match.hasMatch() ? match.captured(1).toInt() : 0;
    };
    if (sides.size() != 4 || !info.contains(QLatin1String("IsViewable")))
        return {};
    return QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"), number("Height"))
        .adjusted(-sides[0], -sides[2], sides[1], sides[3]);
}

// A widget's place on the screen, in the screen's pixels.
QRect onScreen(const QWidget* widget)
{
    const double scale = widget->devicePixelRatioF();
    const QRect logical(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    return QRect(QPoint(qRound(logical.x() * scale), qRound(logical.y() * scale)), logical.size() * scale);
}

QFileDialog* openFileDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

class FileDialogsAt2x : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scaledTwice);
        screen_ = std::make_unique<XTools::ScreenSize>(QSize(1366, 768));
        ASSERT_TRUE(screen_->ok()) << "the screen could not be made 1366x768";
        // The panel first: xfwm4 would start xfce's settings daemon with
        // the desktop's home folder, where the panel finds none of its own.
        panel_ = std::make_unique<RealPanel>(RealPanel::Host::xfcePanel);
        QString why;
        ASSERT_TRUE(panel_->start(&why)) << why.toStdString();
        TestEnvironment::runProgram(QStringLiteral("xfconf-query"),
                                    {"-c", "xfwm4", "-p", "/general/theme", "-n", "-t", "string", "-s", "Default-xhdpi"});
        xfwm4_ = std::make_unique<XTools::DesktopProgram>(QStringLiteral("xfwm4"),
                                                           QStringList{"--replace", "--compositor=on", "--sm-client-disable"});
        ASSERT_TRUE(xfwm4_->started()) << "xfwm4 is not installed";
        ASSERT_TRUE(TestEnvironment::waitFor(XTools::compositorRunning, 20s)) << "xfwm4 did not start";
        ASSERT_TRUE(TestEnvironment::waitFor([] { return XTools::workArea().isValid() && XTools::workArea().height() < 768; }, 20s))
            << "the panel left the work area whole";
        // The program hears of the new screen and of the panel's strip too.
        ASSERT_TRUE(TestEnvironment::waitFor([] {
            const QScreen* screen = QGuiApplication::primaryScreen();
            return screen->geometry().size() == QSize(683, 384) && std::abs(screen->availableGeometry().height() * 2 - XTools::workArea().height()) <= 1;
        }, 10s)) << "the program did not see the small screen and its panel";
    }

    void TearDown() override { LanguageManager::shared().setLanguage(QStringLiteral("en")); }

    // The dialog shown, framed and settled, whole inside the work area with
    // `controls` on the screen, and each column heading of its list whole.
    void expectWhole(QFileDialog* dialog, const QList<const QWidget*>& controls)
    {
        QRect frame;
        ASSERT_TRUE(TestEnvironment::waitFor([&] {
            const QRect now = framed(dialog);
            const bool still = now.isValid() && now == frame;
            frame = now;
            return still;
        }, 10s)) << "the dialog was not framed";
        const QRect area = XTools::workArea();
        EXPECT_TRUE(area.contains(frame)) << "the dialog at " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height() << " leaves the work area " << area.x() << "," << area.y() << " "
                                          << area.width() << "x" << area.height();
        for (const QWidget* control : controls) {
            ASSERT_NE(control, nullptr);
            const std::string name = (control->objectName() + QLatin1Char(' ') + control->property("text").toString()).toStdString();
            EXPECT_TRUE(control->isVisible()) << name;
            EXPECT_TRUE(area.contains(onScreen(control))) << name << " is off the work area";
        }
        auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->isVisible());
        const QHeaderView* header = list->header();
        for (int column = 0; column < header->count(); ++column) {
            if (header->isSectionHidden(column))
                continue;
            const QString heading = header->model()->headerData(column, Qt::Horizontal).toString();
            const int left = header->sectionViewportPosition(column);
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << "heading cut: " << heading.toStdString();
            EXPECT_GE(left, 0) << heading.toStdString();
            EXPECT_LE(left + header->sectionSize(column), header->viewport()->width()) << "heading cut: " << heading.toStdString();
        }
    }

    std::unique_ptr<XTools::ScreenSize> screen_;
    std::unique_ptr<RealPanel> panel_;
    std::unique_ptr<XTools::DesktopProgram> xfwm4_;
};

}  // namespace

TEST_F(FileDialogsAt2x, TheSaveDialogAndTheFolderChooserLieWholeInsideTheWorkAreaInEveryLanguage)
{
    for (const auto& language : LanguageManager::shared().availableLanguages()) {
        if (language.code == QLatin1String("system"))
            continue;
        SCOPED_TRACE(language.code.toStdString());
        LanguageManager::shared().setLanguage(language.code);

        // The save dialog, as Super+S and each dialog of Save All open it.
        FileDialogSavePanel panel;
        SavePanel::Request request;
        request.title = LanguageManager::shared().string(QStringLiteral("menu.save"));
        request.nameFieldValue = QStringLiteral("Pelloquin 2026-12-17 at 17.27.04.png");
        request.formats = {{QStringLiteral("PNG"), QStringLiteral("png"), {QStringLiteral("*.png")}},
                           {QStringLiteral("JPEG"), QStringLiteral("jpg"), {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")}}};
        request.locale = LanguageManager::shared().locale();
        bool ended = false;
        panel.begin(request, [&](SavePanel::Response, std::optional<QString>) { ended = true; });
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return (dialog = openFileDialog()) != nullptr; })) << "no save dialog";
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        expectWhole(dialog, {buttons->button(QDialogButtonBox::Save) ? buttons->button(QDialogButtonBox::Save)
                                                                      : buttons->button(QDialogButtonBox::Open),
                             buttons->button(QDialogButtonBox::Cancel), dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))});
        dialog->reject();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return ended; }));

        // The folder chooser, from Change… of the General pane.
        QWidget settings;
        auto* pane = new GeneralPreferencesViewController(nullptr, nullptr, &settings);
        settings.show();
        auto* change = pane->findChild<QPushButton*>(QStringLiteral("changeButton"));
        ASSERT_NE(change, nullptr);
        change->click();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return (dialog = openFileDialog()) != nullptr; })) << "no folder chooser";
        buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        expectWhole(dialog, {buttons->button(QDialogButtonBox::Open), buttons->button(QDialogButtonBox::Cancel)});
        dialog->reject();
        ASSERT_TRUE(TestEnvironment::waitFor([] { return openFileDialog() == nullptr; }));
    }
}
