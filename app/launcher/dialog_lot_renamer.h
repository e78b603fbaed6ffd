#pragma once
// The lot renamer: lists a folder's images as rows with thumbnails, lets the
// user mark the rows that open a lot, previews the lot names, applies the
// checked rows with an undo log and undoes the last batch. The rename engine
// is tools/lot_renamer; thumbnails are made on one background load.
//
// The widget members and the handlers a user's action reaches are public so
// that tests can drive the dialog in-process.
#include "app/core/jobs.h"
#include "app/platform/error.h"
#include "tools/lot_renamer.h"

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QMap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

class QCheckBox;
class QCloseEvent;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTableWidgetItem;
class QThread;
class QThreadPool;
class QTimer;
class QToolButton;
class TestDialogLotRenamer;

// Reads and scales the row thumbnails of one load as a job task, the images
// decoded on the tasks of `pool`. Results come in row order; `cancel` stops
// it before the next file.
class ThumbnailWorker : public jobs::Task {
    Q_OBJECT
public:
    ThumbnailWorker(const QStringList& files, int thumb_size, QThreadPool* pool);

    // Called from the interface thread while run() works.
    void cancel() { _cancelled->store(true); }
    bool cancelled() const { return _cancelled->load(); }
    // The flag itself, for a caller that must be able to cancel after the
    // worker has deleted itself.
    std::shared_ptr<std::atomic<bool>> cancel_flag() const { return _cancelled; }

    // The thumbnail of one file: upright, its longer side `box` (Qt's
    // KeepAspectRatio size), or an Error naming the file and the cause when
    // it cannot be read. A picture over the image layer's pixel limit is
    // refused from its header.
    static platform::Result<QImage> make_thumbnail(const QString& path, int box);

    // Also called directly (a test reads one load on its own thread).
    void run() override;

Q_SIGNALS:
    // `error`: why `image` is null (empty when it is not).
    void thumbnail_ready(int row, const QImage& image, const QString& error);
    void finished();

private:
    QStringList _files;
    int _thumb_size = 0;
    double _device_pixel_ratio = 1.0;  // the screens' when made: thumbnails are decoded for it
    QThreadPool* _pool = nullptr;
    std::shared_ptr<std::atomic<bool>> _cancelled = std::make_shared<std::atomic<bool>>(false);
};

// Frameless modal view of one image, as large as 85 % of the screen allows.
// Any mouse press, Escape, Return or Space closes it.
class ImagePreviewDialog : public QDialog {
    Q_OBJECT
public:
    // Shows `image`, what decode made of `path`; a null image shows nothing.
    ImagePreviewDialog(const QString& path, const QImage& image, QWidget* parent = nullptr);

    // Largest picture size for a screen whose available area is `available`.
    static QSize largest_size_for(const QSize& available);
    // `path` decoded for a preview of at most `largest` (device pixels): by
    // the image library, upright, in sRGB, refused over its pixel limit or
    // when damaged, its longer side that of `largest`. Safe on any thread.
    static platform::Result<QImage> decode(const QString& path, QSize largest);
    // False when the file could not be read as an image (nothing to show).
    bool has_image() const { return _has_image; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _show(const QImage& image);
    bool _has_image = false;
};

class LotRenamerDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int DEFAULT_THUMB_SIZE = 150;
    static constexpr int MAX_LISTED_MESSAGES = 25;

    // `job_root`: the project root, or an empty text for none.
    explicit LotRenamerDialog(QWidget* parent = nullptr, const QString& job_root = QString());
    ~LotRenamerDialog() override;

    static QSize minimum_size_for(const QSize& available);

    bool thumb_load_running() const { return !_thumb_worker.isNull(); }

    void load_files(bool automatic = false);
    void mark_selected_row();
    void unmark_selected_row();

    // ---- preview, apply, undo ----
    void refresh_preview(bool automatic = false);
    void apply_selected();
    void undo_last();

    // The marks as the planning takes them: row -> lot, for listed files.
    lot_renamer::LotStarts lot_starts() const;
    // The same in the order the marks were made.
    QList<std::pair<int, QString>> lot_starts_in_order() const;

    // Ends the dialog by any way (Close, Escape, the window's close control)
    // only after the thumbnail load is stopped.
    void done(int result) override;

    // ---- state ----
    std::optional<QString> job_root;
    QStringList files;
    // Names that are not valid UTF-8, escaped: listed after `files` as
    // refused rows, never renamed.
    QStringList undecodable;
    int thumb_size = DEFAULT_THUMB_SIZE;

private:
    // Marks follow their files: resolved path -> lot text, in the order made.
    QList<std::pair<QString, QString>> _marks;
    QPointer<ThumbnailWorker> _thumb_worker;  // the current load; deletes itself once ended
    std::shared_ptr<std::atomic<bool>> _thumb_cancel;  // the current load's cancel flag
    QMap<QString, QIcon> _thumb_cache;
    quint64 _thumb_load = 0;  // number of the current load
    QTimer* _load_timer = nullptr;  // "listingTimer"
    // The decoding tasks of the thumbnail loads. Never the application's
    // shared pool: Qt paints large areas with that one's threads and waits
    // for them, so a load filling it would freeze the window until it ends.
    // Destroyed with the dialog, after each task's current image.
    jobs::Pool _thumb_decoders{QStringLiteral("lot renamer thumbnails")};
    // The click preview's decode; the latest click wins.
    jobs::Pool _preview_decoder{QStringLiteral("lot renamer preview"), 1};
    jobs::Generation _preview_generation;

public:
    QThreadPool* thumb_pool = _thumb_decoders.threads();

    // ---- widgets (owned through Qt parents) ----
    QLineEdit* folder_edit = nullptr;
    QComboBox* sort_combo = nullptr;
    QComboBox* pattern_combo = nullptr;
    QCheckBox* images_only_chk = nullptr;
    QSpinBox* digits_spin = nullptr;
    QLineEdit* sep_edit = nullptr;
    QSpinBox* thumb_spin = nullptr;
    QCheckBox* normalize_ext_chk = nullptr;
    QCheckBox* move_cards_chk = nullptr;
    QLineEdit* lot_input = nullptr;
    QPushButton* btn_mark = nullptr;
    QPushButton* btn_unmark = nullptr;
    QPushButton* btn_load = nullptr;
    QPushButton* btn_preview = nullptr;
    QTableWidget* table = nullptr;
    QLabel* status = nullptr;
    QPushButton* btn_select_all = nullptr;
    QPushButton* btn_select_none = nullptr;
    QPushButton* btn_apply = nullptr;
    QPushButton* btn_undo = nullptr;
    QPushButton* btn_close = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // What a load keeps and what a stopped load sends late are seen nowhere
    // else.
    friend class ::TestDialogLotRenamer;

    // ---- thumbnails ----
    void _apply_thumb_layout();
    void _on_thumb_size_changed(int value);
    void _stop_thumb_thread();
    void _start_thumb_thread();
    // A row without a picture says why in its thumbnail cell's tooltip.
    void _on_thumbnail_ready(int row, const QImage& image, quint64 load, const QString& error = {});
    void _on_thumb_thread_done(quint64 load);
    QIcon _thumb_icon_for(const QString& path) const;

    // ---- image preview ----
    void _open_row_image(QTableWidgetItem* item);
    void _on_cell_clicked(int row, int col);

    // ---- rows ----
    QToolButton* _make_delete_button(int row);
    void _delete_row(int row);
    void _browse_folder();
    std::optional<QString> _get_folder() const;
    QString _sort_mode() const;
    QString _lot_cards_folder(const QString& folder) const;
    std::optional<int> _selected_row() const;
    void _select_all_rows();
    void _select_none_rows();

    // ---- preview, apply, undo ----
    QStringList _selected_files() const;
    // Moves the marks of moved files along with them.
    void _remap_marks(const QList<lot_renamer::Pair>& moved);

    void _set_status(const QString& text, bool warn = false);
    // Shows a row as left out of every rename, with the reason.
    void _show_refused(int row, const QString& reason);
    // " Refused: N (…)" for the status line, or nothing.
    QString _refused_note(int refused) const;

    lot_renamer::PlanOptions _plan_options(const QString& folder) const;
    QString _key_of_row(int row) const;
    // Runs `body`, turning any error into a box that names the cause.
    template <typename F>
    void _guarded(const QString& title, F&& body);

    QStringList _file_keys;  // resolved form of each entry of `files`
    QIcon _trash_icon;
};
