#pragma once

#include <QString>
#include <utility>
#include <variant>

// A value or the reason there is none. Decoders and other fallible operations
// return it so that a caller can pass the reason up instead of guessing.
template <typename T>
class Result {
public:
    Result(T value) : m_state(std::move(value)) {}  // NOLINT: implicit on purpose

    static Result failure(QString error) { return Result(Error{std::move(error)}); }

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<T>(m_state); }
    T& value() & { return std::get<T>(m_state); }
    T&& value() && { return std::get<T>(std::move(m_state)); }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

    // Empty when the result holds a value.
    QString error() const { return ok() ? QString() : std::get<Error>(m_state).message; }

    // Carries this failure over into a result of another type.
    template <typename U>
    Result<U> forward() const { return Result<U>::failure(error()); }

private:
    struct Error {
        QString message;
    };
    explicit Result(Error error) : m_state(std::move(error)) {}

    std::variant<T, Error> m_state;
};
