#include "app/imagemgr/commands/ops/ops_compress.h"

#include "image/image_encode.h"

#include "app/imagemgr/commands/ops/batch_runner.h"
#include "app/imagemgr/commands/ops/batch_results.h"
#include "app/imagemgr/commands/ops/compress_steps.h"
#include "app/platform/file_kind.h"
#include "app/platform/file_names.h"
#include "app/platform/path_identity.h"
#include "app/platform/safe_files.h"
#include "image/image_encode.h"

#include <QDir>
#include <QFileInfo>

namespace imagemgr::ops {

QString compress_folder_name(const QString& subfolder_name) {
    const QString name = subfolder_name.trimmed();
    const bool plain = !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
                       !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
                       !name.contains(QChar(0)) && !QDir::isAbsolutePath(name);
    return plain ? name : QStringLiteral("compressed");
}

namespace {

// JPEG in, JPEG out, nothing re-encoded on the way: the lighter JPEG estimates.
int workers(const QStringList& paths, const CompressSettings& settings) {
    const int cap = image_io::worker_count(false);
    bool jpeg_only = !settings.strip_metadata;
    for (const QString& p : paths)
        jpeg_only = jpeg_only && _JPEG_EXTS.contains(platform::file_suffix_lower(QFileInfo(p).fileName()));
    if (!jpeg_only) return workers_for_images(paths, kHeldBytesPerPixel, cap);
    return workers_for_streamed(paths, kStreamedHeldBytesPerPixel, kJpegHeldBytesPerPixel, cap);
}

}  // namespace

BatchOutcome compress_images(const QStringList& paths, const CompressSettings& settings,
                             const BatchControl* control) {
    image_io::init_untrusted_blocked();
    const QString folder_name = compress_folder_name(settings.subfolder_name);
    const int n = int(paths.size());
    std::vector<ItemResult> results(static_cast<size_t>(n));
    std::vector<QString> subfolders(static_cast<size_t>(n));
    std::vector<QString> outputs(static_cast<size_t>(n));
    std::vector<QStringList> keys(static_cast<size_t>(n));
    const SourceSet sources(paths);
    for (int i = 0; i < n; ++i) {
        const QString& p = paths[i];
        const QString ext = platform::file_suffix_lower(QFileInfo(p).fileName());
        if (!QFileInfo(p).isFile() || !_SUPPORTED.contains(ext)) continue;
        subfolders[size_t(i)] = QFileInfo(p).dir().filePath(folder_name);
        outputs[size_t(i)] = _compute_output_path(p, subfolders[size_t(i)], settings.convert_png_to_jpeg);
    }
    // logo.png made logo.jpg beside logo.jpg's own copy: the second gets a name of its own.
    give_free_names(paths, outputs);
    for (int i = 0; i < n; ++i) {
        keys[size_t(i)] << platform::path_key(paths[i]);
        if (!outputs[size_t(i)].isEmpty()) keys[size_t(i)] << platform::path_key(outputs[size_t(i)]);
    }
    // What a killed run left in these folders goes; nothing else.
    platform::remove_stale_temporaries_beside(paths + QStringList(outputs.begin(), outputs.end()));

    OutputFolders made_folders;  // each made once; one moved away meanwhile is not made again
    const std::vector<char> started = run_in_chains(keys, [&](int i) {
        ItemResult& r = results[size_t(i)];
        const QString& p = paths[i];
        const QString& dst = outputs[size_t(i)];
        if (dst.isEmpty()) {
            // Missing or unsupported: failed without an entry. Anything else that is no
            // regular file (a FIFO, a folder, a dangling or looping link) is named
            // with its cause, and never opened.
            if (platform::exists_or_link(p)) (void)refuse_non_regular(r, p);
            return;
        }
        if (const platform::Status made = made_folders.make(subfolders[size_t(i)]); !made) {
            r.error = made.error();
            return;
        }
        r.folder = subfolders[size_t(i)];
        guard_item(r, p, [&] {
            sources.refuse_overwrite(dst);
            if (image_io::frame_count(p) > 1) {
                // Every frame capped alike, delays and loop kept, or refused by name.
                const image_io::Carried carried = _frames_carried(p, settings.strip_metadata);
                const int limit = settings.limit_longest_side;
                image_io::commit(dst, _frames_bytes(p, platform::file_suffix_lower(QFileInfo(dst).fileName()), carried,
                                                    [&](image_io::Size size) { return image_io::resize_target(size, limit); }));
                return;
            }
            // Decoded as the encoder pulls the pixels; encoded into memory and
            // committed only when the whole decode and encode succeeded.
            image_io::Image im = image_io::open_upright_streamed(p);
            im = _maybe_resize(im, settings.limit_longest_side);
            if (settings.strip_metadata) im = _strip_exif(im);
            // Unticked, the copy keeps what the photo carries (date taken,
            // camera, location, colour profile, XMP), upright.
            const image_io::Carried carried = settings.strip_metadata ? image_io::Carried() : _carried_of(p);
            const image_io::Carried* kept = settings.strip_metadata ? nullptr : &carried;
            const QString ext = platform::file_suffix_lower(QFileInfo(p).fileName());
            if (_JPEG_EXTS.contains(ext)) _save_jpeg(im, dst, settings.quality, kept);
            else if (_PNG_EXTS.contains(ext) && settings.convert_png_to_jpeg)
                _save_jpeg(im, dst, settings.png_to_jpeg_quality, kept);
            else if (_PNG_EXTS.contains(ext)) _save_png(im, dst, kept);
            else _save_other(im, dst, kept);
        });
    }, workers(paths, settings), control);
    return gather(paths, results, /*list_folder_on_failure=*/true, &started);
}

}  // namespace imagemgr::ops
