// The save dialog and the auto-save folder chooser at 2x on a 1366x768
// screen under xfwm4, in the frame theme Xfce uses at 2x, with xfce4-panel
// along the bottom, in every language the program speaks: each lies whole,
// title bar and borders included, inside the area the panel leaves free, its
// buttons and file-type list are on the screen, and what it draws of every
// column heading, of the folder box's path and of every place's name is the
// whole text; the folder chooser writes its dates and names its kinds in
// the language, as the save dialog does.
#include "Core/LanguageManager.h"
#include "Platform/FileDialogSavePanel.h"
#include "Utilities/SecurityScopedBookmarkManager.h"
#include "UI/GeneralPreferencesViewController.h"
#include "UI/MenuStyle.h"
#include "support/RealPanel.h"
#include "support/TestEnvironment.h"
#include "support/XTools.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// The first and last columns of `shot` where a pixel stands out from the
// ground (its most common lightness) as letters do; {-1, -1} for none.
std::pair<int, int> inkColumns(const QImage& shot)
{
    std::array<int, 256> counts{};
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ++counts[qGray(shot.pixel(x, y))];
    const int ground = int(std::max_element(counts.begin(), counts.end()) - counts.begin());
    int first = -1, last = -1;
    for (int x = 0; x < shot.width(); ++x)
        for (int y = 0; y < shot.height(); ++y)
            if (std::abs(qGray(shot.pixel(x, y)) - ground) > 80) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

// How wide the ink of `text` is, in the screen's pixels, drawn whole in `font`.
int wholeInk(const QString& text, const QFont& font, double scale)
{
    const QFontMetrics metrics(font);
    QImage page((QSize(metrics.horizontalAdvance(text) + 20, metrics.height() + 4) * scale), QImage::Format_RGB32);
    page.setDevicePixelRatio(scale);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(10, 2 + metrics.ascent()), text);
    painter.end();
    const auto [first, last] = inkColumns(page);
    return first < 0 ? 0 : last - first + 1;
}

// Expects what `widget` draws in `area` (its own, logical) to be `text`
// whole: its ink as wide as the whole text's, not cut at an edge nor
// shortened with "…".
void expectInkOfWholeText(QWidget* widget, const QRect& area, const QString& text, const std::string& what)
{
    const double scale = widget->devicePixelRatioF();
    const auto [first, last] = inkColumns(widget->grab(area).toImage());
    const int drawn = first < 0 ? 0 : last - first + 1;
    EXPECT_GE(drawn, wholeInk(text, widget->font(), scale) - 2 * scale)
        << what << " \"" << text.toStdString() << "\" is cut: " << drawn << " px of ink for " << wholeInk(text, widget->font(), scale);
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
    // Drawn in the program's own style, as it draws them.
    static void SetUpTestSuite() { QApplication::setStyle(new MenuStyle); }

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
        // Each button's text clear of its edges, inside the button's frame.
        for (QPushButton* button : dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->findChildren<QPushButton*>()) {
            if (!button->isVisible())
                continue;
            const int frame = 3;
            const QImage face = button->grab(button->rect().adjusted(frame, frame, -frame, -frame)).toImage();
            const auto [first, last] = inkColumns(face);
            const double scale = button->devicePixelRatioF();
            EXPECT_GE(first, 2 * scale) << button->text().toStdString() << " touches the button's left edge";
            EXPECT_LE(last, face.width() - 1 - 2 * scale) << button->text().toStdString() << " touches the button's right edge";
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
            // Inside the lines between the headings.
            const QRect drawn = QRect(left, 0, header->sectionSize(column), header->height()).adjusted(3, 2, -3, -2)
                                    .intersected(header->viewport()->rect());
            expectInkOfWholeText(header->viewport(), drawn, heading, "the heading");
        }

        // The folder box: its path after the folder's icon.
        auto* folderBox = dialog->findChild<QComboBox*>(QStringLiteral("lookInCombo"));
        ASSERT_NE(folderBox, nullptr);
        QStyleOptionComboBox box;
        box.initFrom(folderBox);
        box.iconSize = folderBox->iconSize();
        const QRect field = folderBox->style()->subControlRect(QStyle::CC_ComboBox, &box, QStyle::SC_ComboBoxEditField, folderBox);
        expectInkOfWholeText(folderBox, field.adjusted(folderBox->iconSize().width() + 4, 2, 0, -2),
                             QDir::toNativeSeparators(dialog->directory().absolutePath()), "the folder box");

        // Each place's name after its icon.
        auto* places = dialog->findChild<QAbstractItemView*>(QStringLiteral("sidebar"));
        ASSERT_NE(places, nullptr);
        for (int row = 0; row < places->model()->rowCount(); ++row) {
            const QModelIndex place = places->model()->index(row, 0);
            const int icon = places->iconSize().width() + 4;
            const QRect item = places->visualRect(place).intersected(places->viewport()->rect());
            const QRect name = places->isRightToLeft() ? item.adjusted(0, 1, -icon, -1) : item.adjusted(icon, 1, 0, -1);
            expectInkOfWholeText(places->viewport(), name, place.data().toString(), "the place");
        }
    }

    std::unique_ptr<XTools::ScreenSize> screen_;
    std::unique_ptr<RealPanel> panel_;
    std::unique_ptr<XTools::DesktopProgram> xfwm4_;
};

}  // namespace

TEST_F(FileDialogsAt2x, TheSaveDialogAndTheFolderChooserLieWholeInsideTheWorkAreaInEveryLanguage)
{
    // The auto-save folder, with a folder in it for the chooser to list.
    ASSERT_TRUE(QDir().mkpath(QDir::homePath() + QStringLiteral("/Pictures")));
    const QString autoSave = QDir::homePath() + QStringLiteral("/Captures");
    ASSERT_TRUE(QDir().mkpath(autoSave + QStringLiteral("/Holidays")));
    const QDateTime modified = QFileInfo(autoSave + QStringLiteral("/Holidays")).lastModified();
    SecurityScopedBookmarkManager::shared().setAutoSaveLocation(autoSave);
    for (const auto& language : LanguageManager::shared().availableLanguages()) {
        if (language.code == QLatin1String("system"))
            continue;
        SCOPED_TRACE(language.code.toStdString());
        LanguageManager::shared().setLanguage(language.code);

        // The save dialog, as Super+S and each dialog of Save All open it.
        FileDialogSavePanel panel;
        SavePanel::Request request;
        request.title = LanguageManager::shared().string(QStringLiteral("title_save_screenshot"));
        request.message = LanguageManager::shared().string(QStringLiteral("msg_save_location"));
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

        // Its list as the save dialog's: the folder's date in the language's
        // short form, in Western digits, and its kind and the type box in
        // the words of our table.
        const QAbstractItemModel* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))->model();
        const QModelIndex root = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))->rootIndex();
        QModelIndex holidays;
        ASSERT_TRUE(TestEnvironment::waitFor([&] {
            for (int row = 0; row < files->rowCount(root); ++row)
                if (files->index(row, 0, root).data().toString() == QLatin1String("Holidays"))
                    holidays = files->index(row, 0, root);
            return holidays.isValid() && !holidays.siblingAtColumn(3).data().toString().isEmpty();
        })) << "the chooser does not list the folder";
        QString shortDate = LanguageManager::shared().locale().toString(modified, QLocale::ShortFormat);
        for (QChar& ch : shortDate)
            if (ch.isDigit())
                ch = QChar(u'0' + ch.digitValue());
        EXPECT_EQ(holidays.siblingAtColumn(3).data().toString().toStdString(), shortDate.toStdString());
        EXPECT_EQ(holidays.siblingAtColumn(2).data().toString().toStdString(),
                  QCoreApplication::translate("QAbstractFileIconProvider", "Folder", "All other platforms").toStdString());
        const std::string types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText().toStdString();
        EXPECT_EQ(types, QCoreApplication::translate("QFileDialog", "Directories").toStdString());
        if (language.code != QLatin1String("en"))
            EXPECT_NE(types, "Directories");
        dialog->reject();
        ASSERT_TRUE(TestEnvironment::waitFor([] { return openFileDialog() == nullptr; }));
    }
}
