#pragma once
// The project state file, state.json in the project root: when the state
// object was started and what the last pipeline run did (its `run` record).
// Plain functions without shared state; the pipeline is the only caller.
#include "app/core/json_text.h"

#include <QString>

namespace project_state {

using Json = json_text::Json;

// A fresh state object: `created` (UTC now, ISO 8601 with microseconds, the
// fraction left out when zero), `files` {} and `last_run` null, in this order.
Json new_state();

// The object stored at `state_path`, unchanged, or a fresh one when the file
// is missing, unreadable, not valid UTF-8/JSON, starts with a byte-order mark
// or does not hold an object. Writes nothing. Throws std::runtime_error only
// when the existence test itself fails for another reason (access denied).
Json load_state(const QString& state_path);

// Writes `state` (indent 2, non-ASCII escaped as \uXXXX, no final newline)
// through a temporary sibling and an atomic rename, so the old file stays
// whole when anything fails. Creates no folder. Throws std::exception (with
// the cause and the path) on any failure.
void save_state(const QString& state_path, const Json& state);

}  // namespace project_state
