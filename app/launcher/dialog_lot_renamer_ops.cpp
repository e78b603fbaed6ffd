// Lot renamer: marks, preview of the lot names, apply and undo.
#include "app/launcher/dialog_lot_renamer.h"

#include "app/platform/path_identity.h"
#include "app/ui/ui_seam.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

namespace {

// Keeps a message box readable: of 40 moves the first 25 (MAX_LISTED_MESSAGES) are joined, one per
// line. A shorter list is joined whole, and an empty one gives an empty text.
QString first_lines(const QStringList& texts) {
    return texts.mid(0, LotRenamerDialog::MAX_LISTED_MESSAGES).join(QLatin1Char('\n'));
}

// The form in which paths are compared here. _remap_marks looks up the keys held in _marks by it,
// so those keys must be built the same way or a mark would lose its file after a rename.
QString key_of(const QString& path) {
    return platform::path_key(lot_renamer::resolved(path));
}

}  // namespace

// ---------------------------------------------------------------- marks

QList<std::pair<int, QString>> LotRenamerDialog::lot_starts_in_order() const {
    // Inverts the row keys once, so that a mark finds its row without a search. Should two rows
    // share a key, the later row wins, because insert replaces the earlier entry.
    QHash<QString, int> row_of;
    for (int r = 0; r < _file_keys.size(); ++r) row_of.insert(_file_keys.at(r), r);
    QList<std::pair<int, QString>> out;
    for (const auto& [key, lot] : _marks) {
        const auto it = row_of.constFind(key);
        // A mark whose file is not in the present listing is passed over but stays in _marks, so
        // it counts again once that file is listed.
        if (it != row_of.cend()) out.append({it.value(), lot});
    }
    return out;
}

// Keyed by row for the planning and for the contains() test in refresh_preview. The order in which
// the marks were made is available from lot_starts_in_order alone.
lot_renamer::LotStarts LotRenamerDialog::lot_starts() const {
    lot_renamer::LotStarts out;
    for (const auto& [row, lot] : lot_starts_in_order()) out.insert(row, lot);
    return out;
}

// Runs every check before it touches _marks, so a refused entry leaves the marks and the preview
// as they were.
void LotRenamerDialog::mark_selected_row() {
    const std::optional<int> row = _selected_row();
    // Undecodable names are listed after `files`: with 10 files and 2 such names they are rows 10
    // and 11. Tested first so that such a row gets its own reason and not the general "Select a
    // row first."
    if (row && *row >= files.size() && *row < files.size() + undecodable.size()) {
        ui_seam::ui().information(this, QStringLiteral("Mark Lot Start"),
                                   QStringLiteral("This file is left as it is: ") + lot_renamer::UNDECODABLE_REASON +
                                       QStringLiteral(". Rename it in the file manager first."));
        return;
    }
    if (!row || _key_of_row(*row).isEmpty()) {
        ui_seam::ui().information(this, QStringLiteral("Mark Lot Start"), QStringLiteral("Select a row first."));
        return;
    }
    // Blanks around the number are dropped, so " 12 " marks lot "12", and a field holding only
    // blanks counts as empty.
    const QString lot = lot_input->text().trimmed();
    if (lot.isEmpty()) {
        ui_seam::ui().information(this, QStringLiteral("Lot #"), QStringLiteral("Enter a lot number first."));
        return;
    }
    // A lot number or separator that is no part of a plain file name would
    // send a lot card or a renamed image outside its folder.
    if (const QString why = lot_renamer::lot_text_fault(lot); !why.isEmpty()) {
        ui_seam::ui().warning(this, QStringLiteral("Lot #"),
                               QStringLiteral("The lot number %1 and cannot be used in a file name.").arg(why));
        return;
    }
    // The separator is checked here but not stored with the mark; _plan_options reads the field
    // again for each plan.
    if (const QString why = lot_renamer::separator_fault(sep_edit->text()); !why.isEmpty()) {
        ui_seam::ui().warning(this, QStringLiteral("Sep"),
                               QStringLiteral("The separator %1 and cannot be used in a file name.").arg(why));
        return;
    }
    const QString key = _key_of_row(*row);
    // Marking a row again replaces its lot text in place and keeps its position in the order:
    // marks A=5, B=6 followed by A=7 give A=7, B=6. This also keeps a second mark from being added
    // for the same file.
    auto it = std::find_if(_marks.begin(), _marks.end(), [&key](const auto& m) { return m.first == key; });
    if (it != _marks.end())
        it->second = lot;
    else
        _marks.append({key, lot});
    refresh_preview(false);
}

void LotRenamerDialog::unmark_selected_row() {
    const std::optional<int> row = _selected_row();
    if (!row) {
        ui_seam::ui().information(this, QStringLiteral("Remove Mark"), QStringLiteral("Select a row first."));
        return;
    }
    const QString key = _key_of_row(*row);
    // The remaining marks keep their order. A row that carries no mark matches nothing, and then
    // the call merely refreshes the preview.
    _marks.erase(std::remove_if(_marks.begin(), _marks.end(), [&key](const auto& m) { return m.first == key; }),
                 _marks.end());
    refresh_preview(false);
}

// ---------------------------------------------------------------- preview

lot_renamer::PlanOptions LotRenamerDialog::_plan_options(const QString& folder) const {
    // Both refresh_preview and apply_selected take their options from here, so with unchanged
    // widgets and marks they plan by the same settings. A new option belongs here, or the two
    // would drift apart.
    lot_renamer::PlanOptions o;
    o.digits = digits_spin->value();
    o.sep = sep_edit->text();
    o.normalize_ext = normalize_ext_chk->isChecked();
    o.include_only_if_assigned = true;
    o.move_lot_cards = move_cards_chk->isChecked();
    o.lot_cards_folder = _lot_cards_folder(folder);
    return o;
}

// Plans from the current files, marks and widgets and writes the result into columns 4 to 6.
// `automatic` changes one thing: whether a missing lot start is shown as a warning or as a plain
// status.
void LotRenamerDialog::refresh_preview(bool automatic) {
    const std::optional<QString> folder = _get_folder();
    if (!folder) return;
    const int listed = int(files.size() + undecodable.size());
    // Without a file that can be renamed there is nothing to plan. Three undecodable names and no
    // other file still report "Loaded 3 file(s)." with the refused note.
    if (files.isEmpty()) {
        if (!undecodable.isEmpty())
            _set_status(QStringLiteral("Loaded %1 file(s).").arg(listed) + _refused_note(int(undecodable.size())));
        return;
    }
    const lot_renamer::LotStarts starts = lot_starts();
    const platform::Result<lot_renamer::Plan> planned = lot_renamer::build_lot_preview(files, starts, _plan_options(*folder));
    // Returns before any cell is written, so after a planning error the table still shows the
    // texts of the preview before it.
    if (!planned) {
        _set_status(planned.error().text(), true);
        return;
    }
    const lot_renamer::Plan& plan = planned.value();
    int assigned = 0;
    // Refusals come from two sources: 2 rows refused by the plan and 1 undecodable name are
    // reported as 3.
    const int refused = int(plan.refused.size() + undecodable.size());
    for (const lot_renamer::Assignment& a : std::as_const(plan.assignment)) {
        const bool marked = starts.contains(a.row);
        auto set_text = [this, &a](int col, const QString& text) {
            if (QTableWidgetItem* it = table->item(a.row, col)) it->setText(text);
        };
        set_text(4, marked ? QStringLiteral("Yes") : QString());
        set_text(5, a.lot.value_or(QString()));
        // A marked row without a new name is shown as a lot card; an unmarked one gets an empty
        // cell, which also clears the text of an earlier preview.
        set_text(6, a.preview_name ? *a.preview_name
                                   : (marked ? QStringLiteral("(skip/move lot card)") : QString()));
        // Refusal is tested first, so a refused row is not counted as assigned even when it has a
        // lot or a mark.
        if (const auto why = plan.refused.constFind(a.row); why != plan.refused.cend()) {
            _show_refused(a.row, why.value());
        } else if ((!a.lot || a.lot->isEmpty()) && !marked) {
            // Unticking keeps a row that belongs to no lot out of _selected_files(), and so out of
            // an apply. Assigned rows are only counted below, so a tick the user cleared there
            // stays cleared.
            if (QTableWidgetItem* it = table->item(a.row, 0)) it->setCheckState(Qt::Unchecked);
        } else {
            ++assigned;
        }
    }
    // Comes after the loop on purpose: when the last mark is removed, the rows must first lose
    // their old lot texts.
    if (starts.isEmpty()) {
        _set_status(QStringLiteral("Mark at least one row as Lot Start (select row → enter lot # → Mark).") +
                        _refused_note(refused),
                    !automatic);
        return;
    }
    _set_status(QStringLiteral("Loaded %1 file(s). Marked starts: %2. Assigned rows (incl. lot cards): %3.")
                    .arg(listed)
                    .arg(starts.size())
                    .arg(assigned) +
                _refused_note(refused));
}

QStringList LotRenamerDialog::_selected_files() const {
    QStringList out;
    // The table also holds the undecodable rows, which have no entry in `files`. With 3 files and
    // 2 such names it has 5 rows, and reading past row 2 would index beyond the list.
    const int n = std::min(table->rowCount(), int(files.size()));
    for (int r = 0; r < n; ++r) {
        const QTableWidgetItem* it = table->item(r, 0);
        if (it && it->checkState() == Qt::Checked) out << files.at(r);
    }
    return out;
}

// ---------------------------------------------------------------- apply

void LotRenamerDialog::apply_selected() {
    const std::optional<QString> folder = _get_folder();
    if (!folder) {
        ui_seam::ui().warning(this, QStringLiteral("Folder"), QStringLiteral("Choose a valid folder."));
        return;
    }
    const lot_renamer::LotStarts starts = lot_starts();
    if (starts.isEmpty()) {
        ui_seam::ui().information(this, QStringLiteral("Lot Starts"),
                                   QStringLiteral("You must mark at least one Lot Start."));
        return;
    }
    const lot_renamer::PlanOptions options = _plan_options(*folder);
    // Planned anew instead of reusing the last preview, so the moves follow the marks and widgets
    // as they stand now.
    const platform::Result<lot_renamer::Plan> planned = lot_renamer::build_lot_preview(files, starts, options);
    if (!planned) {
        ui_seam::ui().critical(this, QStringLiteral("Apply blocked"), planned.error().text());
        return;
    }
    const lot_renamer::Plan& plan = planned.value();

    // The ticks filter the finished plan. Unticking one of three planned rows leaves two pairs,
    // and those two keep the new names they had in the full plan.
    QSet<QString> selected;
    for (const QString& p : _selected_files()) selected.insert(key_of(p));
    QList<lot_renamer::Pair> kept;
    for (const lot_renamer::Pair& pair : std::as_const(plan.pairs))
        if (selected.contains(key_of(pair.old_path))) kept.append(pair);
    if (kept.isEmpty()) {
        ui_seam::ui().information(this, QStringLiteral("Nothing to do"),
                                   QStringLiteral("No selected rows produce any renames/moves."));
        return;
    }

    // undo_last picks its base by the same rule, the project root before the folder. Change one
    // without the other and Undo Last would look for the log in a different place.
    const QString base = job_root.value_or(*folder);
    json_text::Json meta = json_text::Json::object();
    meta["folder"] = folder->toStdString();
    meta["digits"] = options.digits;
    meta["sep"] = options.sep.toStdString();
    meta["normalize_ext"] = options.normalize_ext;
    meta["move_lot_cards"] = options.move_lot_cards;
    meta["lot_cards_folder"] = options.lot_cards_folder.toStdString();
    json_text::Json marks = json_text::Json::object();
    // JSON object keys are texts, so a mark on row 12 is written under "12". The rows are those of
    // the listing before the moves.
    for (const auto& [row, lot] : lot_starts_in_order()) marks[QString::number(row).toStdString()] = lot.toStdString();
    meta["lot_starts"] = std::move(marks);
    meta["selected_pairs"] = kept.size();

    const lot_renamer::ApplyResult result = lot_renamer::apply_pairs(kept, base, meta);
    // Handled before the ordinary issues because files have moved by now: the user needs the list
    // of moves, and the marks and the listing must still follow them.
    if (result.undo_log_error) {
        QStringList moves;
        for (const lot_renamer::Pair& p : result.applied) moves << p.old_path + QStringLiteral(" -> ") + p.new_path;
        QString text = QStringLiteral("Moved %1 file(s), but the undo log could not be updated with them: %2")
                           .arg(result.applied.size())
                           .arg(result.undo_log_error->cause());
        if (result.log_path)
            text += QStringLiteral("\nThe log written before the moves stays: ") + *result.log_path +
                    QStringLiteral("\nIt lists every planned move; Undo Last reverses the ones that were done.");
        else
            text += QStringLiteral("\nThere is no undo log for these moves.");
        text += QStringLiteral("\n\nMoves done:\n") + first_lines(moves);
        ui_seam::ui().critical(this, QStringLiteral("Undo log not written"), text);
        // The marks must move to the new paths before the reload; under their old keys
        // lot_starts_in_order would no longer find them among the listed files.
        _remap_marks(result.applied);
        load_files(false);
        return;
    }
    const QStringList issues = rename_undo::texts(result.errors);
    // Blocks only when nothing was moved, so marks and listing need no update. If 3 files moved
    // and 1 failed, the code goes on to "Done" and lists the issue there.
    if (!issues.isEmpty() && result.count == 0) {
        ui_seam::ui().critical(this, QStringLiteral("Apply blocked"), first_lines(issues));
        return;
    }
    QString text = QStringLiteral("Applied changes: %1").arg(result.count);
    if (result.log_path) text += QStringLiteral("\nUndo log: ") + *result.log_path;
    if (!issues.isEmpty()) text += QStringLiteral("\n\nSome issues:\n") + first_lines(issues);
    ui_seam::ui().information(this, QStringLiteral("Done"), text);
    _remap_marks(result.applied);
    load_files(false);
}

void LotRenamerDialog::_remap_marks(const QList<lot_renamer::Pair>& moved) {
    // The map is complete before any mark changes, and each mark is looked up once. With moves a
    // to b and b to c, a mark on a ends at b and is not carried on to c.
    QHash<QString, QString> to;
    for (const lot_renamer::Pair& p : moved) to.insert(key_of(p.old_path), key_of(p.new_path));
    for (auto& mark : _marks) {
        const auto it = to.constFind(mark.first);
        if (it != to.cend()) mark.first = it.value();
    }
}

// ---------------------------------------------------------------- undo

void LotRenamerDialog::undo_last() {
    const std::optional<QString> folder = _get_folder();
    // A project root is enough to undo, even when the folder field holds no valid folder.
    const std::optional<QString> base = job_root ? job_root : folder;
    if (!base) {
        ui_seam::ui().warning(this, QStringLiteral("Undo"), QStringLiteral("Choose a valid folder first."));
        return;
    }
    const std::optional<QString> log = lot_renamer::find_latest_undo_log(*base);
    if (!log) {
        ui_seam::ui().information(this, QStringLiteral("Undo"), QStringLiteral("No undo logs found."));
        return;
    }
    // Any answer but Yes leaves the files and the listing untouched.
    if (ui_seam::ui().question(this, QStringLiteral("Undo last lot rename"),
                                QStringLiteral("Undo using:\n") + QDir::toNativeSeparators(*log) +
                                    QStringLiteral("\n\nProceed?")) != QMessageBox::Yes)
        return;
    const lot_renamer::UndoResult result = lot_renamer::undo_from_log(*log);
    QString text = QStringLiteral("Undid changes: %1").arg(result.count);
    // Files back at their old places already (an undo run before, or an
    // apply cut short) are no issue: counted apart, by name.
    if (!result.already_undone.isEmpty()) {
        QStringList names;
        for (const QString& p : result.already_undone) names << QFileInfo(p).fileName();
        text += QStringLiteral("\n\n") + rename_undo::already_undone_line(result.already_undone.size()) +
                QLatin1Char('\n') + first_lines(names);
    }
    if (!result.errors.isEmpty())
        text += QStringLiteral("\n\nIssues:\n") + first_lines(rename_undo::texts(result.errors));
    ui_seam::ui().information(this, QStringLiteral("Undo complete"), text);
    // Reloads even when there were issues, since some of the files may have gone back to their old
    // names.
    load_files(false);
}
