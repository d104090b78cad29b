#pragma once

#include "Platform/Alert.h"

// The real alert: a modal QMessageBox on the GUI thread.
class MessageBoxAlert : public Alert {
public:
    int run(const Request& request) override;
};
