#pragma once
// One failure and the result of anything that can fail, for every library:
// the file it concerns and the cause in words. Exceptions stay inside the
// layers where a library below throws; what crosses a library's boundary is
// a Result (a value or an Error), a Status (nothing or an Error) or, for a
// batch, one result per item in list order.
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

class Error {
public:
    Error() = default;
    // A failure of the file at `path` (empty: of no one file). Its text is
    // "<file>: <cause>", or the cause alone when there is no file.
    Error(QString path, QString cause);
    // The same for a path given as the system's bytes: a name that is no
    // valid UTF-8 is shown escaped ("caf\xe9.jpg"), never as lost characters.
    static Error of_native(QByteArrayView path, QString cause);
    // A failure whose whole text is worded already (the system's errors name
    // their file their own way, "No such file or directory: '/a.jpg'").
    static Error worded(QString text, QString path = {}, QString cause = {});

    const QString& path() const { return _path; }
    // The cause alone, for lines that name the file already.
    const QString& cause() const { return _cause; }
    // What the user reads.
    const QString& text() const { return _text; }

    bool operator==(const Error&) const = default;

private:
    QString _path;
    QString _cause;
    QString _text;
};

template <typename T>
class Result {
public:
    Result(T value) : _v(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : _v(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return _v.index() == 0; }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<0>(_v); }
    T& value() & { return std::get<0>(_v); }
    T&& value() && { return std::get<0>(std::move(_v)); }
    T value_or(T fallback) const { return ok() ? value() : std::move(fallback); }
    const Error& error() const { return std::get<1>(_v); }
    // The error's text; empty when it went well.
    QString text() const { return ok() ? QString() : error().text(); }

private:
    std::variant<T, Error> _v;
};

template <>
class Result<void> {
public:
    Result() = default;
    Result(Error error) : _error(std::move(error)) {}

    bool ok() const { return !_error; }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *_error; }
    // The error's text; empty when it went well.
    QString text() const { return _error ? _error->text() : QString(); }

private:
    std::optional<Error> _error;
};

using Status = Result<void>;

// A batch's outcome: one result per item, in list order.
template <typename T = void>
using BatchResults = std::vector<Result<T>>;

}  // namespace platform
