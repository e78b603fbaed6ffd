#pragma once
// Per-item results of the batches that write copies into output folders, and
// their gathering into counts, folders and errors in list order.
#include "app/imagemgr/commands/ops/ops_compress.h"

#include "app/platform/file_identity.h"

#include <QHash>
#include <QMutex>
#include <QSet>

#include <functional>
#include <optional>
#include <vector>

namespace imagemgr::ops {

// How one item went while its batch runs; gather() makes the outcome.
struct ItemResult {
    bool ok = false;
    QString folder;                        // the output folder once it exists
    std::optional<platform::Error> error;  // none: no entry in `errors`
    // The error's cause came from libvips' error buffer, which every thread
    // shares: gather() words it again from the file read alone.
    bool cause_from_shared_buffer = false;
};

// Runs `work` for one item, turning what it throws into the item's error. A
// source saved anew while the item ran fails with that as its cause, not
// the encoder's "unable to write" its short read led to.
void guard_item(ItemResult& result, const QString& path, const std::function<void()>& work);

// The output folders of one batch. Each is made when its first item needs
// it, below a folder that must still be there (the source's); one that
// vanished or was replaced since (moved or renamed while the batch runs) is
// never made again: the items left fail with "the folder was moved or
// renamed". Safe to call from the batch's workers.
class OutputFolders {
public:
    platform::Status make(const QString& folder);

private:
    QMutex _mutex;
    QHash<QString, platform::FileIdentity> _made;
};

// True, with the item's error set ("<path>: not a regular file", or the
// system's cause when it cannot be read), when `path` does not lead to a
// regular file: such a path is never opened.
bool refuse_non_regular(ItemResult& result, const QString& path);

// The sources of one batch, so that no output ever lands on one of them
// (through a linked folder, for instance).
class SourceSet {
public:
    explicit SourceSet(const QStringList& paths);
    // Throws an error naming `dst` when it is one of the sources.
    void refuse_overwrite(const QString& dst) const;

private:
    QSet<QString> _keys;
};

// Gives the outputs of one run names that never meet, in list order: an
// output whose name an earlier item of the run took (or that is one of
// `taken`, path keys of files the run writes or reads) gets the first free
// numbered name beside it, "photo (2).jpg", "photo (3).jpg" and so on, so
// every written file is one item's. With `free_on_disk` a numbered name is
// also passed over while a file of that name exists. An item whose source
// (`sources[i]`) came earlier in the list keeps that item's output: it writes
// the same picture again. Empty outputs stay empty.
void give_free_names(const QStringList& sources, std::vector<QString>& outputs, QSet<QString> taken = {},
                     bool free_on_disk = false);

// Counts, the folders (each once, ascending; a folder counts only with an
// item written into it unless `list_folder_on_failure`) and the errors. Call
// once the batch's workers are done: an item whose cause came from the shared
// error buffer is read again here, alone, and takes that read's cause.
// Items whose `started` flag is 0 count as cancelled only.
BatchOutcome gather(const QStringList& paths, const std::vector<ItemResult>& results, bool list_folder_on_failure,
                    const std::vector<char>* started = nullptr);

}  // namespace imagemgr::ops
