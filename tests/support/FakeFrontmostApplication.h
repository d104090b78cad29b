#pragma once

#include "Platform/FrontmostApplication.h"

// Activations played by a test.
class FakeFrontmostApplication : public FrontmostApplication {
    Q_OBJECT

public:
    using FrontmostApplication::FrontmostApplication;

    std::optional<Application> frontmostApplication() const override { return current_; }

    // Makes `identifier` frontmost and reports it.
    void activate(const QString& identifier, bool isOwnApplication = false)
    {
        current_ = Application{identifier, isOwnApplication};
        emit applicationActivated(*current_);
    }
    // No application frontmost, silently.
    void clear() { current_.reset(); }

private:
    std::optional<Application> current_;
};
