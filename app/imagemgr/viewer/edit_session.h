#pragma once
// The photo viewer's non-destructive editing model for the one image it shows:
// the image as loaded (`original`), the working image (`preview`), an unbounded
// undo stack of earlier working images and the last committed tuning values.
//
// Interface thread only; no locks. Images are 8-bit RGB (QImage::Format_RGB888),
// or straight RGBA (Format_RGBA8888) for a picture with alpha, which every
// edit and save keeps; they are never changed in place: every change builds a
// new image, so the implicitly shared copies the session keeps are
// independent. A null QImage
// stands for "none", an empty `path` for no path.
//
// One user action is one undo step. A change is computed before anything is
// recorded, so a failure (pixel_ops::ImageError when memory runs out,
// std::invalid_argument for a value that is not a number) reaches the caller
// with the session exactly as it was.
#include <QImage>
#include <QString>

#include "app/platform/error.h"
#include "app/platform/opened_file.h"
#include "image/turn.h"

#include <optional>
#include <utility>
#include <vector>

// Slider name -> value, in insertion order. Values are made whole by dropping
// the fraction when used.
class TuningValues {
public:
    using Entry = std::pair<QString, double>;
    TuningValues() = default;
    TuningValues(std::initializer_list<Entry> entries);

    // Replaces the value of an existing key in place, else appends.
    void set(const QString& key, double value);
    // The value of `key`, or `fallback` when absent.
    double value(const QString& key, double fallback = 0.0) const;
    bool contains(const QString& key) const;
    const std::vector<Entry>& entries() const { return _entries; }
    bool isEmpty() const { return _entries.empty(); }
    bool operator==(const TuningValues&) const = default;

private:
    std::vector<Entry> _entries;
};

// Crop box in pixels of the base image: left and top inclusive, right and
// bottom exclusive.
struct CropBox {
    int left = 0, top = 0, right = 0, bottom = 0;
};

class EditSession {
public:
    // The working image as it was just before one recorded change, and that
    // change when it was a quarter turn or a mirror of the whole picture.
    struct UndoState {
        explicit UndoState(QImage image, std::optional<image_io::Turn> step = std::nullopt)
            : preview(std::move(image)), turn(step) {}
        QImage preview;
        std::optional<image_io::Turn> turn;
    };

    EditSession() = default;

    // The image file being edited (empty for none), with its stamp as it was
    // read: a file another program has since saved anew is never written over.
    const QString& path() const { return _file.path(); }
    // The image as loaded, or as last saved.
    const QImage& original() const { return _original; }
    // The working image: what the viewer shows and what saving writes.
    const QImage& preview() const { return _preview; }
    const std::vector<UndoState>& undo_stack() const { return _undo; }
    // The values of the last tuning commit.
    const TuningValues& tuning() const { return _tuning; }
    // The decoder's cause when the image came from a damaged file (shown from
    // a lenient decode); such an image is never saved over its file.
    const QString& damaged() const { return _damaged; }

    bool ready() const { return !_preview.isNull() && !_original.isNull() && !path().isEmpty(); }
    bool dirty() const { return !_undo.empty(); }
    bool can_undo() const { return dirty(); }

    // Starts a session on `picture` decoded from `path` (whole and upright),
    // taking the picture over without a copy (converted to 8-bit RGB, or
    // RGBA when it has alpha, when it is neither; it must own its pixels).
    // `stamp` is the file's stamp taken before its bytes were read; `damaged`
    // the decoder's cause for a lenient decode, else empty.
    // The one way a session starts: undo stack and tuning emptied.
    void load(QImage picture, const QString& path, std::optional<platform::FileStamp> stamp,
              const QString& damaged = QString());
    // load() of a copy of `pil_rgb` (any format; alpha kept), with the
    // file's stamp as it is now.
    void load_from_pil(const QImage& pil_rgb, const QString& path);
    // Nothing loaded, no file.
    void clear() { *this = EditSession(); }
    // The file was renamed: the session names it `to` from now on.
    void rename_path(const QString& from, const QString& to);
    // A slider's preview shown while it is dragged (nothing recorded; the
    // commit on release records the step from the base it was given).
    void set_live_preview(QImage image) { _preview = std::move(image); }
    void undo();
    void cancel();

    // One-shot automatic fixes (nothing when there is no working image).
    void apply_auto_contrast();
    void apply_auto_color();
    void apply_auto_enhance();
    void apply_sharpen_light();
    void do_auto_levels(double cutoff_percent = 1.0);
    void do_auto_white_balance(double strength = 1.0);

    // Slider previews (record nothing) and their commits (one undo entry
    // holding `base_img`, or none for a zero setting).
    QImage highlight_recovery_on_image(const QImage& base_img, double amount) const;
    void commit_highlight_recovery(const QImage& base_img, double amount);
    QImage fill_light_on_image(const QImage& base_img, double value) const;
    bool commit_fill_light(const QImage& base_img, double value);
    // Positive degrees turn counter-clockwise; size kept, white corners.
    QImage rotate_on_image(const QImage& base_img, double degrees) const;
    bool commit_rotate(const QImage& base_img, double degrees);
    QImage apply_tuning_on_image(const QImage& base_img, const TuningValues& tuning) const;
    bool commit_tuning(const QImage& base_img, const TuningValues& tuning);

    // Crop: the preview cuts `box` (clipped to the image) out of the base;
    // the commit refuses an empty or inverted box, or one wholly outside.
    QImage crop_on_image(const QImage& base_img, const CropBox& box) const;
    bool commit_crop(const QImage& base_img, const CropBox& box);

    // White text on a black box at the bottom-right corner; false (nothing
    // recorded) when there is no working image or the text is blank.
    bool apply_text_watermark(const QString& text);

    // One-shot operations, each one undo step when there is a working image.
    void apply_denoise_light();
    // Doubles both sides (Lanczos). A result over 2^28 pixels, or one that
    // cannot be allocated, throws pixel_ops::ImageError with nothing changed.
    void apply_upscale_2x();
    // A quarter turn or a mirror, recorded as that Turn; the four below are
    // its doors.
    void apply_turn(image_io::Turn turn);
    void apply_rotate_left();
    void apply_rotate_right();
    void apply_flip_h();
    void apply_flip_v();
    void apply_deblur_light();
    void apply_bg_cleanup();
    // These two run only when the session is ready.
    void apply_black_and_white();
    void apply_sepia();

    // The backup of `path`: "<folder>/.morel_originals/<file name>", or empty.
    QString get_original_path() const;
    // The same backup, with its outcome: done when the backup of `path` as it
    // now is exists afterwards (made now or before); else the error naming
    // the file and the cause (no text when there is no file).
    platform::Status backup_once();
    // Why the working image may not be written over `path` now ("Cannot save
    // '<file>': <cause>"): a damaged picture, or a file changed on disk since
    // it was opened. Empty when a save may go ahead.
    QString save_refusal() const;
    // Writes the working image over `path` (encoder by the extension), after
    // its backup, through image_io::rewrite_in_place (save_refusal asked
    // again under the rewrite lock, before and after the backup; one durable
    // replace that keeps the file's permissions).
    // When every step since the load or the last save is a Turn, the file
    // itself (whose upright decode the session holds) is turned instead, by
    // imagemgr::turn_file: a JPEG loses nothing, an animation keeps
    // its frames, and what the file carries stays.
    // On failure the file, `original`, `preview` and the undo stack stay as
    // they were. `silent` changes nothing here. Not ready: nothing is
    // written, a failure with no text. What save_refusal names is refused.
    platform::Status save_overwrite(bool silent = false);
    // True when the file has a backup that belongs to it as it now is (its
    // record matches; neither the backup nor its folder is a link).
    bool can_revert() const;
    // Puts that backup's bytes back over `path` and empties the session (not
    // ready until loaded again; `path` stays). A file changed on disk since it
    // was opened is refused. On failure nothing changes.
    platform::Status revert_overwrite();

    // The encoded bytes of `img` for the format `path`'s extension names. A
    // JPEG, PNG, WebP or TIFF keeps what the file now at `path` carries
    // (EXIF with orientation 1 and no old thumbnail, colour profile, XMP,
    // IPTC; a JPEG at no lower quality than the file's own), by the image
    // library's one encode over a file (image_io::encode_over_file); a
    // picture of several frames or pages is refused, since only its first
    // was edited.
    // Never empty when it succeeds.
    static platform::Result<QByteArray> encode_for_path(const QImage& img, const QString& path);

private:
    // Records the current working image (nothing when there is none).
    void _push_undo();
    // Keeps the file's first state in its backup (platform::backup_once_into:
    // a fresh one when the backup there belongs to another picture); never
    // replaces anything, never writes through a symbolic link; a failure is
    // a line on standard error only. The save makes the same backup inside
    // image_io::rewrite_in_place (Backup::Tried), under the rewrite lock.
    void _ensure_backup_once();
    // Pushes `before` (with the step's Turn, when it is one) and makes
    // `after` the working image; nothing changes when the push fails.
    void record(QImage before, QImage after, std::optional<image_io::Turn> turn = std::nullopt);
    // The steps since the load or the last save, when there are some and
    // every one is a Turn; none otherwise.
    std::optional<std::vector<image_io::Turn>> _file_turns() const;

    platform::OpenedFile _file;
    QImage _original;
    QImage _preview;
    std::vector<UndoState> _undo;
    TuningValues _tuning;
    QString _damaged;
};
