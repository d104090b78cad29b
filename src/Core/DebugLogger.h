#pragma once

#include <QString>

#include <source_location>

// A one-method shim for debug lines; the line names the shim's caller.
class DebugLogger {
public:
    static DebugLogger& shared();

    void log(const QString& message, std::source_location location = std::source_location::current());

private:
    DebugLogger() = default;
};
