#include "app/imagemgr/commands/ops/batch_results.h"

#include "app/platform/file_kind.h"
#include "app/platform/file_names.h"
#include "app/platform/path_identity.h"
#include "image/image_io.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace imagemgr::ops {

void guard_item(ItemResult& result, const QString& path, const std::function<void()>& work) {
    try {
        work();
        result.ok = true;
    } catch (const image_io::Error& e) {
        result.error = e.text();
    } catch (const vips::VError& e) {
        result.error = image_io::describe(path, e);
        // A source streamed into the encoder fails there, and the encoder's
        // "unable to write" hides why: the decode on its own names the cause.
        try {
            (void)image_io::open(path);
        } catch (const image_io::Error& decode) {
            result.error = decode.text();
        } catch (const vips::VError& decode) {
            result.error = image_io::describe(path, decode);
        }
    } catch (const std::exception& e) {
        result.error = path + QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
    }
}

bool refuse_non_regular(ItemResult& result, const QString& path) {
    if (platform::is_regular_file(path)) return false;
    result.error = path + QStringLiteral(": ") + platform::not_regular_cause(path);
    return true;
}

SourceSet::SourceSet(const QStringList& paths) {
    for (const QString& p : paths) _keys.insert(platform::path_key(platform::canonical_or_clean(p)));
}

void SourceSet::refuse_overwrite(const QString& dst) const {
    if (_keys.contains(platform::path_key(platform::canonical_or_clean(dst))))
        throw image_io::Error(dst + QStringLiteral(": the output would replace a source image"),
                              QStringLiteral("the output would replace a source image"));
}

void give_free_names(const QStringList& sources, std::vector<QString>& outputs, QSet<QString> taken,
                     bool free_on_disk) {
    QHash<QString, QString> output_of_source;
    for (size_t i = 0; i < outputs.size(); ++i) {
        QString& out = outputs[i];
        if (out.isEmpty()) continue;
        const QString source = platform::path_key(platform::canonical_or_clean(sources[qsizetype(i)]));
        if (const auto it = output_of_source.constFind(source); it != output_of_source.constEnd()) {
            out = *it;
            continue;
        }
        if (taken.contains(platform::path_key(out))) {
            const QFileInfo info(out);
            const QString stem = platform::file_stem(info.fileName());
            const QString suffix = platform::file_suffix(info.fileName());
            for (int n = 2;; ++n) {
                const QString candidate = info.dir().filePath(stem + QStringLiteral(" (%1)").arg(n) + suffix);
                if (taken.contains(platform::path_key(candidate))) continue;
                if (free_on_disk && (QFileInfo::exists(candidate) || QFileInfo(candidate).isSymLink())) continue;
                out = candidate;
                break;
            }
        }
        taken.insert(platform::path_key(out));
        output_of_source.insert(source, out);
    }
}

BatchOutcome gather(const QStringList& paths, const std::vector<ItemResult>& results, bool list_folder_on_failure,
                    const std::vector<char>* started) {
    BatchOutcome out;
    QSet<QString> folders;
    for (size_t i = 0; i < results.size(); ++i) {
        const ItemResult& r = results[i];
        if (started && !(*started)[i]) {
            ++out.cancelled;
            continue;
        }
        (r.ok ? out.ok : out.fail) += 1;
        if (!r.folder.isEmpty() && (r.ok || list_folder_on_failure)) folders.insert(r.folder);
        if (!r.ok && !r.error.isEmpty()) out.errors.append({paths[qsizetype(i)], r.error});
    }
    out.output_folders = QStringList(folders.begin(), folders.end());
    std::sort(out.output_folders.begin(), out.output_folders.end());
    return out;
}

}  // namespace imagemgr::ops
