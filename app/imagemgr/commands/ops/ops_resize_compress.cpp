#include "app/imagemgr/commands/ops/ops_resize_compress.h"

#include "app/imagemgr/commands/ops/batch_results.h"
#include "app/imagemgr/commands/ops/batch_runner.h"
#include "app/imagemgr/commands/ops/compress_steps.h"
#include "app/imagemgr/viewer/file_ops.h"
#include "app/platform/backups.h"
#include "app/platform/file_kind.h"
#include "app/platform/file_names.h"
#include "app/platform/path_identity.h"
#include "app/platform/safe_files.h"
#include "app/platform/rewrite_lock.h"
#include "image/image_encode.h"
#include "image/rewrite_in_place.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace imagemgr::ops {

namespace {

QString jpeg_sibling(const QString& path) {
    const QFileInfo info(path);
    return info.dir().filePath(platform::file_stem(info.fileName()) + QStringLiteral(".jpg"));
}

// The upright size the resize step and then the cap give an upright `size`.
image_io::Size target_size(image_io::Size size, const ResizeCompressSettings& settings) {
    if (settings.resize_enabled) {
        const PixelSize target = _compute_new_size({size.w, size.h}, settings.resize);
        size = {target.width, target.height};
    }
    return image_io::resize_target(size, settings.compress.limit_longest_side);
}

// What one image holds at once: its decode (a JPEG at the reduced scale the
// resize allows) and, at the output size, its scaled and turned copies, the
// encoded bytes and the encoder's buffers. 0 when the header is unreadable.
double held_bytes(const QString& path, const ResizeCompressSettings& settings) {
    if (!platform::is_regular_file(path)) return 0.0;  // never opened
    const platform::Result<double> held = image_io::attempt(path, [&] {
        const vips::VImage head = image_io::open_header(path);
        // A picture over the limit is refused before it is decoded.
        if (image_io::exceeds_pixel_limit(head.width(), head.height())) return 0.0;
        const image_io::Size up = image_io::upright_size(head);
        const image_io::Size target = target_size(up, settings);
        if (target == up) return double(up.w) * up.h * kHeldBytesPerPixel;
        const image_io::Size decoded = image_io::decoded_size(head, target);
        return double(decoded.w) * decoded.h * 3.0 + double(target.w) * target.h * kHeldBytesPerPixel;
    });
    if (held) return held.value();
    // BMP and the like (full decode through Qt), or a file that fails later anyway.
    const auto facts = image_io::header_facts(path);
    return facts ? double(facts->size.w) * facts->size.h * kHeldBytesPerPixel : 0.0;
}

// Puts `bytes` over `path`, read at `before`, in place, its first state kept
// in the compress backup folder; throws what fails, naming the file, for the
// batch's guard (guard_item).
void rewrite(const QString& path, const QByteArray& bytes, const std::optional<platform::FileStamp>& before) {
    image_io::Rewrite how;
    how.backup_folder = MOREL_ORIG_COMPRESS_DIRNAME;
    how.unchanged = [&] { return image_io::unchanged_since(path, before); };
    if (const auto written = image_io::rewrite_in_place(path, bytes, how); !written)
        throw image_io::Error(written.error());
}

// `listed` is the path as selected; through a link, the picture it leads to
// is rewritten (its backup and its change check taken on it) and the link
// stays a link. A PNG converted to JPEG writes `jpeg_target`.
void process(const QString& listed, const QString& jpeg_target, const ResizeCompressSettings& settings) {
    const QString path = platform::canonical_or_clean(listed);
    const QString ext = platform::file_suffix_lower(QFileInfo(path).fileName());
    const CompressSettings& c = settings.compress;
    const auto before = platform::file_stamp(path);
    if (image_io::frame_count(path) > 1) {
        // Every frame resized and capped alike, delays and loop kept, in its own
        // format, or refused by name: never cut to its first frame.
        const image_io::Carried carried = _frames_carried(path, c.strip_metadata);
        const QByteArray bytes =
            _frames_bytes(path, ext, carried, [&](image_io::Size size) { return target_size(size, settings); });
        rewrite(path, bytes, before);
        return;
    }
    // The resize step and the cap give one size, reached in one Lanczos3 step
    // from a decode at the reduced scale the resize uses.
    image_io::Image im =
        image_io::open_upright_scaled(path, [&](image_io::Size size) { return target_size(size, settings); });
    if (c.strip_metadata) im = _strip_exif(im);
    // Unticked, what the photo carries stays, upright.
    const image_io::Carried carried = c.strip_metadata ? image_io::Carried() : _carried_of(path);
    const image_io::Carried* kept = c.strip_metadata ? nullptr : &carried;

    // Encode before anything is written, so a failing encoder leaves no trace.
    const bool png_to_jpeg = _PNG_EXTS.contains(ext) && c.convert_png_to_jpeg;
    QByteArray bytes;
    if (_JPEG_EXTS.contains(ext)) bytes = _jpeg_bytes(im, c.quality, kept);
    else if (png_to_jpeg) bytes = _jpeg_bytes(im, c.png_to_jpeg_quality, kept);
    else if (_PNG_EXTS.contains(ext)) bytes = _png_bytes(im, kept);
    else bytes = _other_bytes(im, path, kept);

    if (png_to_jpeg) {
        back_up_before_rewrite(path, MOREL_ORIG_COMPRESS_DIRNAME);
        const QString target = platform::canonical_or_clean(jpeg_target);
        platform::RewriteLock lock(target);
        const bool replaced = QFileInfo::exists(target);
        if (replaced) back_up_before_rewrite(target, MOREL_ORIG_COMPRESS_DIRNAME);
        image_io::commit(lock, bytes);
        if (replaced) platform::note_rewritten(target, MOREL_ORIG_COMPRESS_DIRNAME, bytes);
        return;
    }
    rewrite(path, bytes, before);
}

}  // namespace

BatchOutcome resize_compress_images(const QStringList& paths, const ResizeCompressSettings& settings,
                                    const BatchControl* control) {
    image_io::init_untrusted_blocked();
    const int n = int(paths.size());
    std::vector<QStringList> keys(static_cast<size_t>(n));
    std::vector<QString> jpeg_targets(static_cast<size_t>(n));
    // Every source is rewritten or read by the run: a converted PNG never
    // lands on one, nor on a file another PNG of the run wrote.
    QSet<QString> sources;
    for (const QString& p : paths) sources.insert(platform::path_key(platform::canonical_or_clean(p)));
    for (int i = 0; i < n; ++i) {
        const QString ext = platform::file_suffix_lower(QFileInfo(paths[i]).fileName());
        if (_PNG_EXTS.contains(ext) && settings.compress.convert_png_to_jpeg)
            jpeg_targets[size_t(i)] = jpeg_sibling(paths[i]);
    }
    give_free_names(paths, jpeg_targets, sources, /*free_on_disk=*/true);
    // What a killed run left in these folders goes; nothing else.
    platform::remove_stale_temporaries_beside(paths);
    for (int i = 0; i < n; ++i) {
        // A link and the file it leads to are one picture.
        keys[size_t(i)] << platform::path_key(platform::canonical_or_clean(paths[i]));
        if (!jpeg_targets[size_t(i)].isEmpty()) keys[size_t(i)] << platform::path_key(jpeg_targets[size_t(i)]);
    }
    double largest = 0;
    for (int i = 0; i < n; ++i)
        if (_SUPPORTED.contains(platform::file_suffix_lower(QFileInfo(paths[i]).fileName())))
            largest = std::max(largest, held_bytes(paths[i], settings));
    std::vector<ItemResult> results(static_cast<size_t>(n));
    const std::vector<char> started = run_in_chains(keys, [&](int i) {
        ItemResult& r = results[size_t(i)];
        const QString& p = paths[i];
        if (refuse_non_regular(r, p)) return;
        if (!_SUPPORTED.contains(platform::file_suffix_lower(QFileInfo(p).fileName()))) {
            // Such a file is not opened.
            r.error = platform::Error(p, QStringLiteral("not a supported image type"));
            return;
        }
        guard_item(r, p, [&] { process(p, jpeg_targets[size_t(i)], settings); });
    }, workers_for_held_bytes(largest, image_io::worker_count(false)), control);
    BatchOutcome outcome = gather(paths, results, /*list_folder_on_failure=*/false, &started);
    outcome.output_folders.clear();  // written in place
    return outcome;
}

}  // namespace imagemgr::ops
