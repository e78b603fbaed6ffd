#include "app/imagemgr/commands/ops/ops_resize.h"

#include "app/imagemgr/commands/ops/batch_results.h"
#include "app/imagemgr/commands/ops/batch_runner.h"
#include "app/imagemgr/commands/ops/compress_steps.h"
#include "app/platform/file_names.h"
#include "app/platform/path_identity.h"
#include "app/platform/safe_files.h"
#include "image/image_encode.h"
#include "image/over_file.h"
#include "image/rewrite_in_place.h"

#include <QFileInfo>

using vips::VImage;

namespace imagemgr::ops {

namespace {

// Decodes, scales and encodes one image; empty bytes when it keeps its size.
QByteArray resized_bytes(const QString& path, const ResizeSettings& settings) {
    const QString suffix = platform::file_suffix_lower(QFileInfo(path).fileName());
    const bool jpeg_out = suffix == QLatin1String(".jpg") || suffix == QLatin1String(".jpeg");
    bool changed = false;
    const auto target_of = [&](image_io::Size up) {
        const PixelSize target = _compute_new_size({up.w, up.h}, settings);
        changed = target != PixelSize{up.w, up.h};
        return image_io::Size{target.width, target.height};
    };
    if (image_io::frame_count(path) > 1) {
        // Every frame resized, delays and loop kept; a still picture's rule
        // for metadata: no EXIF block, the profile kept with its pixels.
        image_io::Carried carried = image_io::carried_of(path);
        carried.exif.clear();
        carried.xmp.clear();
        carried.iptc.clear();
        QByteArray bytes = _frames_bytes(path, suffix, carried, target_of);
        return changed ? bytes : QByteArray();
    }
    // Decoded at the reduced scale where allowed, as the encoder below pulls
    // the pixels; damage fails the encoding, so nothing is written. An image
    // that keeps its size is decoded all the same: a damaged file fails here
    // rather than passing.
    const image_io::Image out = image_io::open_upright_scaled(path, target_of, /*stream_any_format=*/true);
    if (!changed) return {};
    // Written over its own file, the picture keeps what it carried: its EXIF
    // block (orientation 1, the new size, no thumbnail), profile, XMP and text.
    // A header the image library does not read (BMP) carries nothing.
    const image_io::Carried carried = image_io::carried_or_none(path);
    if (jpeg_out) {
        const image_io::Mode mode = image_io::mode_of(out);
        VImage pixels = out.pixels;
        // Alpha is dropped, not blended; a palette is expanded.
        if (mode == image_io::Mode::RGBA || mode == image_io::Mode::LA || mode == image_io::Mode::P)
            pixels = image_io::to_rgb8(pixels);
        return image_io::encode_keeping({pixels, false}, suffix, carried, 92);
    }
    return image_io::encode_keeping(out, suffix, carried);
}

// Rewrites one image in place; throws what fails, naming the file, for the
// batch's guard (guard_item) to turn into the item's error. Nothing is
// written unless its first state is safe in the backup folder. Through a
// link, the picture it leads to is rewritten, its backup and its change
// check taken on it, and the link stays a link.
void resize_one(const QString& listed, const ResizeSettings& settings) {
    const QString path = platform::canonical_or_clean(listed);
    const auto before = platform::file_stamp(path);
    const QByteArray bytes = resized_bytes(path, settings);
    if (bytes.isEmpty()) return;
    image_io::Rewrite how;
    how.backup_folder = MOREL_ORIGINALS_DIRNAME;
    how.unchanged = [&] { return image_io::unchanged_since(path, before); };
    if (const auto written = image_io::rewrite_in_place(path, bytes, how); !written)
        throw image_io::Error(written.error());
}

}  // namespace

BatchOutcome resize_images_to_subfolder(const QStringList& paths, const ResizeSettings& settings,
                                        const BatchControl* control) {
    image_io::init_untrusted_blocked();
    std::vector<QStringList> keys;
    keys.reserve(size_t(paths.size()));
    // A link and the file it leads to are one picture.
    for (const QString& p : paths) keys.push_back({platform::path_key(platform::canonical_or_clean(p))});
    // What a killed run left in these folders goes; nothing else.
    platform::remove_stale_temporaries_beside(paths);
    std::vector<ItemResult> results(size_t(paths.size()));
    // An image is held decoded (a JPEG at its reduced scale where allowed)
    // plus its small result: up to one per core, as memory allows.
    const std::vector<char> started = run_in_chains(
        keys,
        [&](int i) {
            ItemResult& r = results[size_t(i)];
            const QString& p = paths[i];
            if (refuse_non_regular(r, p)) return;
            guard_item(r, p, [&] { resize_one(p, settings); });
        },
        workers_for_images(paths, 4.0, image_io::worker_count(false)), control);
    BatchOutcome outcome = gather(paths, results, /*list_folder_on_failure=*/false, &started);
    outcome.output_folders.clear();  // written in place
    return outcome;
}

}  // namespace imagemgr::ops
