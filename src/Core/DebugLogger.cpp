/*
 * Forwards debug messages to the shared Logger.
 */
#include "Core/DebugLogger.h"

#include "Core/Logger.h"

DebugLogger& DebugLogger::shared()
{
    static DebugLogger instance;
    return instance;
}

void DebugLogger::log(const QString& message, std::source_location location)
{
    // Passed on explicitly; the default argument would name this line instead.
    Logger::shared().debug(message, location);
}
