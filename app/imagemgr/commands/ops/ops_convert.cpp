#include "app/imagemgr/commands/ops/ops_convert.h"

#include "app/imagemgr/commands/ops/batch_results.h"
#include "app/imagemgr/commands/ops/batch_runner.h"
#include "app/platform/file_kind.h"
#include "app/platform/file_names.h"
#include "app/platform/path_identity.h"
#include "app/platform/safe_files.h"
#include "app/core/memory_budget.h"
#include "image/image_io.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace imagemgr::ops {

namespace {

// What each item holds while it is converted, by the image library's rules.
std::vector<double> held_while_converted(const QStringList& paths, image_io::Format format) {
    const bool all_jpeg = std::all_of(paths.begin(), paths.end(), image_io::named_as_jpeg);
    return held_per_item(paths, [&](const QString& p, const image_io::HeaderFacts* facts) {
        return image_io::held_while_converted(format, p, facts, all_jpeg);
    });
}

}  // namespace

const QList<TargetFormat>& FORMAT_MAP() {
    static const QList<TargetFormat> formats = [] {
        QList<TargetFormat> list;
        for (const image_io::FormatFacts& f : image_io::format_table()) {
            const QString label = QString::fromLatin1(f.label);
            list.append({label, QString::fromLatin1(f.extension),
                         f.format == image_io::Format::WebP ? QStringLiteral("WEBP") : label, f.format});
        }
        return list;
    }();
    return formats;
}

std::vector<double> _webp_held(const QStringList& paths) {
    image_io::init_untrusted_blocked();
    return held_while_converted(paths, image_io::Format::WebP);
}

QString _subfolder_name(image_io::Format format) {
    return QStringLiteral("converted_") + image_io::extension_of(format).mid(1);
}

QString _subfolder_name(const QString& fmt_label) {
    const std::optional<image_io::Format> format = image_io::format_of_label(fmt_label);
    return format ? _subfolder_name(*format) : QString();
}

BatchOutcome convert_images(const QStringList& paths, const QString& fmt_label, const BatchControl* control) {
    const auto format = image_io::format_of_label(fmt_label);
    // A label is a caller's text, not a user's: one outside the table is the
    // caller's fault, refused before anything is touched.
    if (!format) throw std::invalid_argument(image_io::unknown_label_text(fmt_label).toStdString());
    return convert_images(paths, *format, control);
}

BatchOutcome convert_images(const QStringList& paths, image_io::Format format, const BatchControl* control) {
    image_io::init_untrusted_blocked();
    const int n = int(paths.size());
    std::vector<ItemResult> results(static_cast<size_t>(n));
    std::vector<QString> outputs(static_cast<size_t>(n));
    std::vector<QStringList> keys(static_cast<size_t>(n));
    const SourceSet sources(paths);
    const QString folder_name = _subfolder_name(format);
    const QString extension = image_io::extension_of(format);
    for (int i = 0; i < n; ++i) {
        const QFileInfo info(paths[i]);
        if (!info.isFile()) continue;
        outputs[size_t(i)] = info.dir().filePath(folder_name + QLatin1Char('/') +
                                                 platform::file_stem(info.fileName()) + extension);
    }
    // photo.bmp and photo.tif both become photo.jpg: the second gets a name of its own.
    const std::vector<QString> planned = outputs;
    give_free_names(paths, outputs);
    for (int i = 0; i < n; ++i) {
        keys[size_t(i)] << platform::path_key(paths[i]);
        if (!outputs[size_t(i)].isEmpty()) keys[size_t(i)] << platform::path_key(outputs[size_t(i)]);
    }
    // What a killed run left in these folders goes; nothing else.
    platform::remove_stale_temporaries_beside(paths + QStringList(outputs.begin(), outputs.end()));
    OutputFolders made_folders;  // each made once; one moved away meanwhile is not made again
    const auto job = [&](int i) {
        ItemResult& r = results[size_t(i)];
        const QString& dst = outputs[size_t(i)];
        if (dst.isEmpty()) {
            // Missing: failed without an entry. Anything else that is no
            // regular file (a FIFO, a folder, a dangling or looping link) is
            // named with its cause, and never opened.
            if (platform::exists_or_link(paths[i])) (void)refuse_non_regular(r, paths[i]);
            return;
        }
        const QString folder = QFileInfo(dst).path();
        if (const platform::Status made = made_folders.make(folder); !made) {
            r.error = made.error();
            return;
        }
        r.folder = folder;
        guard_item(r, paths[i], [&] {
            sources.refuse_overwrite(dst);
            image_io::convert_file(paths[i], format, dst);
        });
    };
    // WebP images are sized one by one: a large encode holds far more than a small one.
    const int cap = image_io::worker_count(false);
    const std::vector<double> held = held_while_converted(paths, format);
    const std::vector<char> started =
        format == image_io::Format::WebP
            ? run_within_budget(keys, held, double(jobs::batch_budget_bytes()), job, cap, control)
            : run_in_chains(keys, job,
                            workers_for_held_bytes(held.empty() ? 0.0 : *std::max_element(held.begin(), held.end()),
                                                   cap),
                            control);
    BatchOutcome outcome = gather(paths, results, /*list_folder_on_failure=*/false, &started);
    // Which source became "(2)": each renamed output written, once, beside its source.
    QSet<QString> listed;
    for (int i = 0; i < n; ++i) {
        const size_t at = size_t(i);
        if (!results[at].ok || outputs[at] == planned[at] || listed.contains(outputs[at])) continue;
        listed.insert(outputs[at]);
        outcome.renamed.append({paths[i], outputs[at]});
    }
    return outcome;
}

}  // namespace imagemgr::ops
