#include "Platform/FileDialogSavePanel.h"

#include "support/TestEnvironment.h"

#include <QApplication>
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
