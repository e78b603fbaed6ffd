/*
 * Resizes and re-encodes a batch of images in place, or turns a PNG into a JPEG beside it. The
 * batch call first lists the paths each input may write and gives those keys to the chain runner.
 * Each item then decodes, resizes, strips, encodes, backs up and commits in that order, so a
 * failure in one step stops the later ones. Items report only into their own slot of the result
 * list, which is gathered after the runner returns.
 */
#include "app/imagemgr/ops/ops_resize_compress.h"

#include "app/imagemgr/ops/batch_results.h"
#include "app/imagemgr/ops/batch_runner.h"
#include "app/imagemgr/ops/compress_steps.h"
#include "app/imagemgr/ops/file_ops.h"
#include "app/platform/file_names.h"
#include "app/platform/path_identity.h"

#include <QDir>
#include <QFileInfo>

namespace imagemgr::ops {

namespace {

// The new name stays in the same folder: "photo.png" gives "photo.jpg".
QString jpeg_sibling(const QString& path) {
    const QFileInfo info(path);
    return info.dir().filePath(platform::file_stem(info.fileName()) + QStringLiteral(".jpg"));
}

void process(const QString& path, const ResizeCompressSettings& settings) {
    const QString ext = platform::file_suffix_lower(QFileInfo(path).fileName());
    const CompressSettings& c = settings.compress;
    raster::Image im = raster::open_upright(path);
    if (settings.resize_enabled) {
        const PixelSize size{im.pixels.width(), im.pixels.height()};
        const PixelSize target = _compute_new_size(size, settings.resize);
        // An equal size skips resampling, which would cost sharpness for nothing.
        if (target != size) im = raster::resized(im, target.width, target.height);
    }
    // Applies to the result of the resize above, so both limits can act on one image.
    im = _maybe_resize(im, c.limit_longest_side);
    if (c.strip_metadata) im = _strip_exif(im);

    // Encode before anything is written, so a failing encoder leaves no trace.
    const bool png_to_jpeg = _PNG_EXTS.contains(ext) && c.convert_png_to_jpeg;
    QByteArray bytes;
    if (_JPEG_EXTS.contains(ext)) bytes = _jpeg_bytes(im, c.quality);
    else if (png_to_jpeg) bytes = _jpeg_bytes(im, c.png_to_jpeg_quality);
    else if (_PNG_EXTS.contains(ext)) bytes = _png_bytes(im);
    else bytes = _other_bytes(im, path);

    // Throws when the backup fails, which keeps commit from being reached. A converted PNG is
    // backed up too, although only its JPEG sibling is written.
    back_up_before_rewrite(path, MOREL_ORIG_COMPRESS_DIRNAME);
    if (png_to_jpeg) {
        const QString target = jpeg_sibling(path);
        // A JPEG already under that name is about to be replaced, so it needs its own backup.
        if (QFileInfo::exists(target)) back_up_before_rewrite(target, MOREL_ORIG_COMPRESS_DIRNAME);
        raster::commit(target, bytes);
        return;
    }
    raster::commit(path, bytes);
}

}  // namespace

OkFail resize_compress_images(const QStringList& paths, const ResizeCompressSettings& settings,
                              const BatchControl* control, PathErrors* errors) {
    raster::init();
    const int n = int(paths.size());
    std::vector<QStringList> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const QString& p = paths[i];
        // With conversion on, "a.png" and "a.jpg" in one batch both carry the key of "a.jpg",
        // which shows the runner that they touch the same file.
        keys[size_t(i)] << platform::path_key(p);
        const QString ext = platform::file_suffix_lower(QFileInfo(p).fileName());
        if (_PNG_EXTS.contains(ext) && settings.compress.convert_png_to_jpeg)
            keys[size_t(i)] << platform::path_key(jpeg_sibling(p));
    }
    // Sized before the work starts, so the references taken inside the items stay valid.
    std::vector<ItemResult> results(static_cast<size_t>(n));
    const std::vector<char> started = run_in_chains(keys, [&](int i) {
        ItemResult& r = results[size_t(i)];
        const QString& p = paths[i];
        if (refuse_non_regular(r, p)) return;
        if (!_SUPPORTED.contains(platform::file_suffix_lower(QFileInfo(p).fileName()))) {
            // Such a file is not opened.
            r.error = p + QStringLiteral(": not a supported image type");
            return;
        }
        guard_item(r, p, [&] { process(p, settings); });
    }, workers_for_images(paths), control);
    const BatchOutcome outcome = gather(paths, results, /*list_folder_on_failure=*/false, &started);
    if (errors) *errors = outcome.errors;
    return {outcome.ok, outcome.fail, outcome.cancelled};
}

}  // namespace imagemgr::ops
