// Inline rename of a tile's file: the stem only, the extension kept.
#include "app/imagemgr/library/folder_view_panel.h"

#include "app/platform/file_kind.h"
#include "app/platform/file_names.h"
#include "app/platform/path_identity.h"
#include "app/platform/safe_files.h"
#include "app/ui/ui_seam.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QListWidget>
#include <QTimer>

#include <algorithm>

namespace {

// Name of the dynamic property that carries the row from createEditor to eventFilter, which is
// given just the editor object.
const char* const kRowProperty = "_index_row";

// Path lists are updated by the platform's identity: exact on Linux, where a
// case-insensitive match could hit the other one of a.jpg and A.jpg.
qsizetype index_of_path(const QStringList& list, const QString& path) {
    // Returns the first match or -1. Where names fold case, /p/A.jpg finds /p/a.jpg; elsewhere the
    // two stay distinct.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString& p = list[i];
        if (platform::file_names_fold_case() ? p.compare(path, Qt::CaseInsensitive) == 0 : p == path) return i;
    }
    return -1;
}

}  // namespace

// ---- delegate ----------------------------------------------------------------

QWidget* StemOnlyDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(true);
    editor->setAlignment(Qt::AlignCenter);
    const QString text = index.data(Qt::DisplayRole).toString();
    // The last dot marks the extension, so a.b.jpg is edited as a.b, and a name without a dot is
    // shown whole.
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    editor->setText(dot >= 0 ? text.left(dot) : text);
    editor->selectAll();
    // createEditor is const in Qt's interface while installEventFilter needs a non-const object,
    // hence the cast.
    editor->installEventFilter(const_cast<StemOnlyDelegate*>(this));
    // The row is stored once, when the editor opens. It no longer matches the tile if rows move
    // while the editor is open.
    editor->setProperty(kRowProperty, index.row());
    return editor;
}

// Left empty because the view calls this after createEditor, and the default would fill in the
// full display text, extension included.
void StemOnlyDelegate::setEditorData(QWidget*, const QModelIndex&) const {}

// Left empty so that the view cannot write the bare stem into the item. The item changes in
// _on_rename_commit, after the file has been renamed.
void StemOnlyDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}

// Turns the editing keys into signals for the panel. Returning true consumes the key, so the base
// delegate does not also commit, close or move on by its own rules.
bool StemOnlyDelegate::eventFilter(QObject* obj, QEvent* event) {
    auto* editor = qobject_cast<QLineEdit*>(obj);
    if (!editor) return QStyledItemDelegate::eventFilter(obj, event);
    const QVariant row_value = editor->property(kRowProperty);
    // A missing property gives -1, which fails the range checks in _on_rename_commit and
    // _on_rename_cancel.
    const int row = row_value.isValid() ? row_value.toInt() : -1;
    if (event->type() == QEvent::FocusOut) {
        Q_EMIT focusLost(row);
        return QStyledItemDelegate::eventFilter(obj, event);
    }
    if (event->type() != QEvent::KeyPress) return QStyledItemDelegate::eventFilter(obj, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Read everything before the first emit: the handlers may close the editor.
    const QString text = editor->text().trimmed();
    switch (key) {
    case Qt::Key_Tab:
        // The commit goes out before the tab request, so the rename has been dealt with before the
        // next tile is looked for.
        Q_EMIT commitRequested(row, text);
        Q_EMIT tabRequested(row, true);
        return true;
    case Qt::Key_Backtab:
        Q_EMIT commitRequested(row, text);
        Q_EMIT tabRequested(row, false);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT commitRequested(row, text);
        return true;
    case Qt::Key_Escape:
        Q_EMIT cancelRequested(row);
        return true;
    default:
        return QStyledItemDelegate::eventFilter(obj, event);
    }
}

// ---- panel -------------------------------------------------------------------

void FolderViewPanel::_setup_inline_rename() {
    _rename_session_active = false;
    // setItemDelegate does not take ownership; the list as parent deletes the delegate.
    _rename_delegate = new StemOnlyDelegate(list);
    list->setItemDelegate(_rename_delegate);
    // The view starts no edit by itself. The explicit edit() call in start_rename_item still works
    // with no triggers set.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(_rename_delegate, &StemOnlyDelegate::commitRequested, this, &FolderViewPanel::_on_rename_commit);
    connect(_rename_delegate, &StemOnlyDelegate::cancelRequested, this, &FolderViewPanel::_on_rename_cancel);
    connect(_rename_delegate, &StemOnlyDelegate::tabRequested, this, &FolderViewPanel::_on_rename_tab);
    // An editor closed by focus loss ends the session; otherwise sorting would
    // stay blocked. Checked once the view has closed it (a Tab onto the next
    // tile also takes the focus away, but opens a new editor at once).
    connect(_rename_delegate, &StemOnlyDelegate::focusLost, this, [this](int) {
        QTimer::singleShot(0, this, [this] {
            const auto editors = list->viewport()->findChildren<QLineEdit*>();
            // A closed editor can remain as a hidden child until Qt deletes it, so hidden ones do
            // not count as open.
            const bool open = std::any_of(editors.begin(), editors.end(), [](QLineEdit* e) { return !e->isHidden(); });
            if (!open) _end_rename_session();
        });
    });
}

void FolderViewPanel::start_rename_item(int row) {
    if (row < 0 || row >= list->count()) return;
    QListWidgetItem* item = list->item(row);
    if (!item) return;
    // Only image tiles can be renamed; for another kind, or a row out of range, no session starts.
    if (folder_view::tile_kind(item) != QLatin1String("image")) return;
    _rename_session_active = true;
    list->setCurrentRow(row);
    const Qt::ItemFlags flags = item->flags();
    // The view refuses to edit an item without this flag. It is set just for the edit() call and
    // the old flags are put back at once, while the opened editor stays.
    item->setFlags(flags | Qt::ItemIsEditable);
    list->edit(list->model()->index(row, 0));
    item->setFlags(flags);
}

void FolderViewPanel::start_rename_selected() {
    int smallest = -1;
    // Selected indexes come in no promised order, so the topmost row is searched for: rows 7, 3
    // and 5 open the editor on 3.
    for (const QModelIndex& index : list->selectionModel()->selectedIndexes())
        if (smallest < 0 || index.row() < smallest) smallest = index.row();
    if (smallest < 0) return;
    start_rename_item(smallest);
}

void FolderViewPanel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F2) {
        start_rename_selected();
        // Accepting the event keeps F2 from travelling on to the parent widget.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Checks the name first, then renames on disk, and updates the item and lists last. A refusal or
// failure therefore leaves the panel with the old path.
void FolderViewPanel::_on_rename_commit(int row, const QString& new_stem_in) {
    if (row < 0 || row >= list->count()) return;
    QListWidgetItem* item = list->item(row);
    if (!item) return;
    const QString old_path = item->data(Qt::UserRole).toString();
    if (old_path.isEmpty()) return;

    const QString new_stem = new_stem_in.trimmed();
    // A separator in the stem would point the new path into another folder, so it is refused like
    // an empty name.
    if (new_stem.isEmpty() || new_stem.contains(QLatin1Char('/')) || new_stem.contains(QLatin1Char('\\'))) {
        _on_rename_cancel(row);
        return;
    }
    // For /p/a.jpg the prefix is /p/ and the suffix is read from a.jpg, so the stem b is put
    // between them. Without a slash the position is -1 and the prefix is empty.
    const qsizetype slash = old_path.lastIndexOf(QLatin1Char('/'));
    const QString folder_prefix = old_path.left(slash + 1);
    const QString new_name = new_stem + platform::file_suffix(old_path.mid(slash + 1));
    const QString new_path = folder_prefix + new_name;

    // An unchanged name, or one that differs just in case, closes the editor without touching the
    // file.
    if (new_path.toLower() == old_path.toLower()) {
        list->closePersistentEditor(item);
        _end_rename_session();
        return;
    }
    if (platform::exists_or_link(new_path)) {
        ui_seam::ui().warning(this, QStringLiteral("Rename"),
                               QStringLiteral("A file named '") + new_name + QStringLiteral("' already exists."));
        _on_rename_cancel(row);
        return;
    }
    // The file may have appeared since the test above, so the result of the rename itself decides
    // whether the panel is updated.
    if (const platform::Status renamed = platform::rename_no_replace(old_path, new_path); !renamed) {
        ui_seam::ui().warning(this, QStringLiteral("Rename failed"), renamed.text());
        _on_rename_cancel(row);
        return;
    }

    // The tile, both path lists and the thumbnails are found by path, so they have to move to the
    // new one together. A list that does not hold the old path is skipped.
    item->setText(new_name);
    item->setToolTip(new_path);
    item->setData(Qt::UserRole, new_path);
    if (const qsizetype i = index_of_path(_items, old_path); i >= 0) _items[i] = new_path;
    if (const qsizetype i = index_of_path(_image_items, old_path); i >= 0) _image_items[i] = new_path;
    _thumbs->rename(old_path, new_path);
    list->closePersistentEditor(item);
    _end_rename_session();
}

void FolderViewPanel::_on_rename_cancel(int row) {
    if (row >= 0 && row < list->count()) {
        if (QListWidgetItem* item = list->item(row)) {
            list->closePersistentEditor(item);
            list->setCurrentIndex(list->model()->index(row, 0));
            // Pending events run here and may change the list, so the item pointer must not be
            // used after this call.
            QApplication::processEvents();
        }
    }
    _end_rename_session();
}

// Walks in one direction past tiles that are not images: from row 2, with a video at 3 and an
// image at 4, it opens 4. There is no wrap at either end; the session ends there. It also runs
// after a refused commit.
void FolderViewPanel::_on_rename_tab(int row, bool forward) {
    if (list->count() == 0) {
        _end_rename_session();
        return;
    }
    const int step = forward ? 1 : -1;
    for (int next = row + step; next >= 0 && next < list->count(); next += step) {
        if (folder_view::tile_kind(list->item(next)) == QLatin1String("image")) {
            // This runs inside the old editor's key event, so the next editor opens from the event
            // loop. start_rename_item checks the row again by then.
            QTimer::singleShot(0, this, [this, next] { start_rename_item(next); });
            return;
        }
    }
    _end_rename_session();
}

void FolderViewPanel::_end_rename_session() { _rename_session_active = false; }
