#pragma once

class QFileDialog;

// Keeps one of Qt's own file dialogs (the save dialog, the folder chooser)
// whole on the screen it opens on, with every text whole. Qt sizes the
// dialog by its contents alone and for its English texts: at 2x on a small
// screen it is taller than the screen, its buttons and file-type list fall
// below it, and the longer words of a language are cut ("Ordinateu",
// "/ho…res"). The dialog takes what its texts need, within the room the
// screen's free area leaves, and shares its width by priority: the file
// list's column headings and contents and the folder box's whole path
// first, the places list's longest name next, the file list's name column
// the rest. A label beside the folder box that would squeeze it wraps, and
// a right-to-left dialog's buttons go without icons.
namespace FileDialogFit {

// Called once the dialog has its texts, its folder and its file list's
// model, before it is shown.
void fit(QFileDialog* dialog);

}  // namespace FileDialogFit
