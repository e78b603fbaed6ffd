#pragma once
// Results read the way the table tests check them: the outcome, and the
// failure's text beside it.
#include "app/platform/error.h"

namespace testenv {

// True when it went well; else the error's text into `error` (when given).
inline bool succeeded(const platform::Status& status, QString* error = nullptr) {
    if (!status && error) *error = status.error().text();
    return status.ok();
}

// The value, or an empty one with the error's text into `error`.
template <typename T>
T value_or_error(const platform::Result<T>& result, QString* error = nullptr) {
    if (result) return result.value();
    if (error) *error = result.error().text();
    return T();
}

}  // namespace testenv
