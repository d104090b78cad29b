#pragma once

#include "Platform/SavePanel.h"

// The save panel as a Qt file dialog, window-modal to nothing and shown above
// the capture it saves. The format choice is the dialog's file-type list.
class FileDialogSavePanel : public SavePanel {
public:
    void begin(const Request& request, Completion completion) override;
};
