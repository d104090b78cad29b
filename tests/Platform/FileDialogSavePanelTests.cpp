#include "Platform/FileDialogSavePanel.h"

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

namespace {

QFileDialog* openDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

SavePanel::Request request(const QString& folder)
{
    SavePanel::Request made;
    made.title = "Save Screenshot";
    made.nameFieldValue = folder + "/Pelloquin-20260501-120000";
    made.formats = {{"PNG", "png", {"*.png"}}, {"JPEG", "jpg", {"*.jpg", "*.jpeg"}}};
    return made;
}

// The height of the first letter or digit drawn in `shot`, from the side
// its line starts on: the columns of ink up to the first column without.
int firstGlyphHeight(const QImage& shot, bool fromTheRight)
{
    const auto inked = [&](int x, int y) { return qGray(shot.pixel(x, y)) < 128; };
    int top = shot.height();
    int bottom = -1;
    bool started = false;
    for (int step = 0; step < shot.width(); ++step) {
        const int x = fromTheRight ? shot.width() - 1 - step : step;
        bool any = false;
        for (int y = 0; y < shot.height(); ++y)
            if (inked(x, y)) {
                any = true;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        if (started && !any)
            break;
        started |= any;
    }
    return bottom - top + 1;
}

}  // namespace

TEST(FileDialogSavePanelTests, FormatChoiceRenamesAndAcceptGivesTheFile)
{
    QTemporaryDir folder;
    FileDialogSavePanel panel;
    std::optional<std::pair<SavePanel::Response, std::optional<QString>>> ended;
    panel.begin(request(folder.path()), [&](SavePanel::Response response, std::optional<QString> path) {
        ended = {response, path};
    });
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return (dialog = openDialog()) != nullptr; }));
    EXPECT_EQ(dialog->windowTitle(), "Save Screenshot");
    auto* nameField = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(nameField, nullptr);
    EXPECT_EQ(nameField->text(), "Pelloquin-20260501-120000");

    // As when the user picks the second entry of the type list.
    QMetaObject::invokeMethod(dialog, "filterSelected", Q_ARG(QString, dialog->nameFilters().at(1)));
    EXPECT_EQ(nameField->text(), "Pelloquin-20260501-120000.jpg");
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return ended.has_value(); }));
    EXPECT_EQ(ended->first, SavePanel::Response::ok);
    EXPECT_EQ(ended->second, folder.path() + "/Pelloquin-20260501-120000.jpg");
}

TEST(FileDialogSavePanelTests, RejectIsACancelWithoutAFile)
{
    QTemporaryDir folder;
    FileDialogSavePanel panel;
    std::optional<std::pair<SavePanel::Response, std::optional<QString>>> ended;
    panel.begin(request(folder.path()), [&](SavePanel::Response response, std::optional<QString> path) {
        ended = {response, path};
    });
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return (dialog = openDialog()) != nullptr; }));
    dialog->reject();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return ended.has_value(); }));
    EXPECT_EQ(ended->first, SavePanel::Response::cancel);
    EXPECT_FALSE(ended->second);
}

// In a right-to-left language the type list keeps "(*.png)" in its order and
// still filters by it, and the folder list keeps paths left to right.
TEST(FileDialogSavePanelTests, InARightToLeftDialogPatternsAndPathsKeepTheirOrderAndStillWork)
{
    QTemporaryDir folder;
    for (const char* name : {"kept.png", "other.jpg"}) {
        QFile file(folder.path() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QApplication::setLayoutDirection(Qt::RightToLeft);
    FileDialogSavePanel panel;
    std::optional<SavePanel::Response> ended;
    panel.begin(request(folder.path()), [&](SavePanel::Response response, std::optional<QString>) { ended = response; });
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return (dialog = openDialog()) != nullptr; }));
    dialog->setDirectory(folder.path());

    const QString png = dialog->nameFilters().at(0);
    EXPECT_TRUE(png.startsWith("PNG ")) << png.toStdString();
    EXPECT_TRUE(png.endsWith("(*.png)")) << png.toStdString();
    EXPECT_NE(png, "PNG (*.png)") << "the pattern is not embedded left to right";
    // Qt still reads the pattern out of the text: only the PNG file is listed.
    auto* files = dialog->findChild<QAbstractItemView*>("listView");
    ASSERT_NE(files, nullptr);
    auto listed = [&] {
        QStringList names;
        const QModelIndex root = files->rootIndex();
        for (int row = 0; row < files->model()->rowCount(root); ++row)
            names << files->model()->index(row, 0, root).data().toString();
        return names;
    };
    EXPECT_TRUE(TestEnvironment::waitFor([&] { return listed().contains("kept.png"); })) << listed().join(", ").toStdString();
    EXPECT_FALSE(listed().contains("other.jpg"));
    auto* folders = dialog->findChild<QWidget*>("lookInCombo");
    ASSERT_NE(folders, nullptr);
    EXPECT_EQ(folders->layoutDirection(), Qt::LeftToRight);

    dialog->reject();
    ASSERT_TRUE(TestEnvironment::waitFor([&] { return ended.has_value(); }));
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// A size under a kilobyte is the program's counted text ("303 बाइट"), which
// Qt would shape whole in the font it takes for the words' script, with
// digits smaller and lighter than those of "4.88 KiB" in the same column.
// Every number of the column is drawn in one face: a count's first digit is
// as tall as the other sizes' first digit.
TEST(FileDialogSavePanelTests, EveryNumberInTheSizeColumnIsDrawnInOneFace)
{
    const struct {
        const char* locale;
        const char* counted;  // the program's text for a count of bytes
        qint64 bytes;
    } counts[] = {
        {"hi_IN", "%1 बाइट", 303}, {"hi_IN", "%1 बाइट", 1},
        {"ja_JP", "%1 バイト", 303},      {"zh_CN", "%1 字节", 303},
        {"ar_EG", "%1 بايتات", 303},
    };
    for (const auto& count : counts) {
        const QLocale locale(QString::fromLatin1(count.locale));
        SCOPED_TRACE(std::string(count.locale) + " " + std::to_string(count.bytes));
        QTemporaryDir folder;
        for (const auto& [name, size] : {std::pair{"counted.png", count.bytes}, std::pair{"larger.png", qint64(5000)}}) {
            QFile file(folder.path() + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(QByteArray(size, 'x')) == size);
        }
        QApplication::setLayoutDirection(locale.textDirection());
        FileDialogSavePanel panel;
        SavePanel::Request asked = request(folder.path());
        asked.locale = locale;
        const QString counted = QString::fromUtf8(count.counted);
        asked.byteCount = [counted](qint64 bytes) { return counted.arg(bytes); };
        bool ended = false;
        panel.begin(asked, [&](SavePanel::Response, std::optional<QString>) { ended = true; });
        QFileDialog* dialog = nullptr;
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return (dialog = openDialog()) != nullptr; }));
        dialog->setViewMode(QFileDialog::Detail);
        dialog->setDirectory(folder.path());
        auto* list = dialog->findChild<QTreeView*>("treeView");
        ASSERT_NE(list, nullptr);
        // Large, where the faces' digits differ by more than a pixel.
        QFont large = list->font();
        large.setPixelSize(40);
        list->setFont(large);
        const auto size = [&](const char* name) {
            const QModelIndex root = list->rootIndex();
            for (int row = 0; row < list->model()->rowCount(root); ++row)
                if (list->model()->index(row, 0, root).data().toString() == QLatin1String(name))
                    return list->model()->index(row, 1, root);
            return QModelIndex();
        };
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return size("counted.png").isValid() && size("larger.png").isValid(); }));
        ASSERT_EQ(size("counted.png").data().toString(), counted.arg(count.bytes));
        const bool rightToLeft = locale.textDirection() == Qt::RightToLeft;
        const auto glyph = [&](const char* name) {
            const QImage cell = list->viewport()->grab(list->visualRect(size(name))).toImage();
            return firstGlyphHeight(cell, rightToLeft);
        };
        EXPECT_NEAR(glyph("counted.png"), glyph("larger.png"), 1)
            << size("counted.png").data().toString().toStdString() << " beside " << size("larger.png").data().toString().toStdString();
        dialog->reject();
        ASSERT_TRUE(TestEnvironment::waitFor([&] { return ended; }));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
}
