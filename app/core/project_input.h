#pragma once
// The project's `input` folder: whether a run has images to work on, the
// images of a folder for the export, and copying added images into it.
#include "app/platform/error.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace project_input {

// True when `input` directly holds a file (links count as what they point
// to) with one of the run's image extensions.
bool has_input_image(const QString& input);

// The files directly in `folder` with one of the run's image extensions, in
// the folder's own order.
QStringList images_in(const QString& folder);

// How one image went: copied (true), left alone because its name is taken
// in `input` (false), or the failure naming the file and the cause; empty
// when the run was cancelled before it.
using CopyOutcome = std::optional<platform::Result<bool>>;

// (files handled so far, file count, the file just handled)
using CopyProgress = std::function<void(int, int, const QString&)>;

// Copies each of `images` into the folder `input` under its own name. A name
// already taken is skipped, never replaced; each copy appears whole (with the
// source's time and permissions) or not at all. `progress` hears of each file
// once handled; when `cancel` returns true, the files not yet started are left
// out. One outcome per image, in order.
std::vector<CopyOutcome> copy_into_input(const QStringList& images, const QString& input, const CopyProgress& progress = {},
                           const std::function<bool()>& cancel = {});

}  // namespace project_input
