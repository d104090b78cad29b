#pragma once

class QFileDialog;

// Keeps one of Qt's own file dialogs whole on the screen it opens on. Qt
// sizes the dialog by its contents alone: at 2x on a small screen that is
// taller than the screen, and its buttons and file-type list fall below it.
// Its size is capped to the room the screen's free area leaves, and its
// columns are laid out so that each shows its heading and contents whole,
// the name column taking what they leave.
namespace FileDialogFit {

// Called once the dialog has its texts and before it is shown.
void fit(QFileDialog* dialog);

}  // namespace FileDialogFit
