#pragma once

#include "Capture/CaptureError.h"

#include <utility>
#include <variant>

// A capture's value or the CaptureError that stopped it. Callers switch on the
// error's case (a missing permission is recovered differently from a lost
// display), so the reason stays a typed value rather than a text.
template <typename T>
class CaptureResult {
public:
    CaptureResult(T value) : state_(std::move(value)) {}             // NOLINT: implicit on purpose
    CaptureResult(CaptureError error) : state_(error) {}              // NOLINT: implicit on purpose
    CaptureResult(CaptureError::Code code) : state_(CaptureError(code)) {}  // NOLINT

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    // Only meaningful when !ok().
    CaptureError error() const { return std::get<CaptureError>(state_); }

private:
    std::variant<T, CaptureError> state_;
};
