#include "Platform/FileDialogSavePanel.h"

#include "support/TestEnvironment.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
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
