// The advanced rename dialog's window, operation list, parameter bar,
// input mapping and row selection.
#include "app/ui/dialog_bulk_rename.h"
#include "app/ui/ui_seam.h"
#include "support/preview_cells.h"
#include "support/test_env.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>

using adv_rename::OpList;
using bulk_rename::Params;

// Gives Params a metatype so that mapping_data can declare a column of it and QFETCH can read it
// back out of a QVariant. The macro specialises a Qt template, so it stays at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Params)

namespace {

// Each file gets a single byte, because the preview tests work on names and never look at content.
void make_files(const QString& dir, const QStringList& names) {
    for (const QString& n : names) testenv::write_file(dir + u'/' + n, QByteArray("x"));
}

// Texts of the labels and buttons the bar shows, left to right.
QStringList bar_texts(const AdvancedRenameDialog& d) {
    QStringList out;
    for (int i = 0; i < testenv::params_bar_layout(d)->count(); ++i) {
        // A layout item that is a stretch or spacer has no widget. The pointer is then null, both
        // casts yield null, and the item is skipped.
        QWidget* w = testenv::params_bar_layout(d)->itemAt(i)->widget();
        if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
        if (auto* b = qobject_cast<QPushButton*>(w)) out << b->text();
    }
    return out;
}

// Declared ahead because bar_items calls it before its definition further down.
QList<QWidget*> inputs_of(const AdvancedRenameDialog& d);

// The bar left to right: label and button texts, and each operation input
// as "[its member name]".
QStringList bar_items(const AdvancedRenameDialog& d) {
    // Parallel to the list in inputs_of: entry n here names input n there, 18 in both. An input
    // added or moved in one list must be added or moved in the other, or the bar is described with
    // wrong names. For example, find_edit sits at index 3 in inputs_of and so comes out as
    // "[find]".
    static const QStringList names = {"prefix", "suffix", "remove", "find", "replace", "ext", "case",
                                      "trim_start", "trim_end", "num_pattern", "num_start", "num_width", "num_sep",
                                      "sanitize_space", "rn_base", "rn_sep", "rn_start", "rn_width"};
    const QList<QWidget*> inputs = inputs_of(d);
    QStringList out;
    for (int i = 0; i < testenv::params_bar_layout(d)->count(); ++i) {
        QWidget* w = testenv::params_bar_layout(d)->itemAt(i)->widget();
        if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
        if (auto* b = qobject_cast<QPushButton*>(w)) out << b->text();
        // A widget that is no label, no push button and not in inputs_of adds nothing to the
        // result, so bar_contents does not notice it.
        if (const qsizetype at = inputs.indexOf(w); at >= 0) out << "[" + names.value(at) + "]";
    }
    return out;
}

// Keeps the layout's order and drops items without a widget. The overlap check in
// bar_fields_never_squeezed_at_960 depends on that left-to-right order.
QList<QWidget*> bar_widgets(const AdvancedRenameDialog& d) {
    QList<QWidget*> out;
    for (int i = 0; i < testenv::params_bar_layout(d)->count(); ++i)
        if (QWidget* w = testenv::params_bar_layout(d)->itemAt(i)->widget()) out << w;
    return out;
}

// The order must match the names in bar_items, which looks inputs up by their position here.
QList<QWidget*> inputs_of(const AdvancedRenameDialog& d) {
    return {d.prefix_edit,  d.suffix_edit,          d.remove_edit,     d.find_edit,     d.replace_edit,
            d.ext_edit,     d.case_combo,           d.trim_start_spin, d.trim_end_spin, d.num_pattern,
            d.num_start,    d.num_width,            d.num_sep,         d.sanitize_space_combo,
            d.rn_base_edit, d.rn_sep_edit,          d.rn_start_spin,   d.rn_width_spin};
}

// Clicks the check column of `row` at horizontal offset `dx` inside the cell.
void click_check_cell(QTableView* t, int row, int dx) {
    // visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
    // table itself. The check column must be showing, since a hidden column has no rectangle to
    // click in.
    const QRect r = t->visualRect(t->model()->index(row, 0));
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, QPoint(r.left() + dx, r.center().y()));
}

}  // namespace

// QTest runs the private slots in the order declared here, and a slot named like another plus
// "_data" supplies that test's rows. Tests that build a dialog first install a recording seam, so
// message boxes would end up in seam.calls instead of blocking the run. Locals are destroyed in
// reverse order, so the dialog goes while the seam is still installed. Entry numbers 0 to 16 mean
// the same operation in the list, the stack and the mapping rows.
class TestDialogBulkRename : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void start_state();
    void folder_field_from_root_data();
    void folder_field_from_root();
    void minimum_size_data();
    void minimum_size();
    void op_list_catalogue_and_highlight();
    void mapping_data();
    void mapping();
    void mapping_reads_typed_inputs_data();
    void mapping_reads_typed_inputs();
    void bar_contents_data();
    void bar_contents();
    void bar_switching_keeps_widget_count_and_values();
    void quick_buttons_are_readable_under_the_launcher_style();
    void inputs_keep_a_dozen_characters_at_minimum_size();
    void bar_fields_never_squeezed_at_960_data();
    void bar_fields_never_squeezed_at_960();
    void quick_replace_buttons();
    void selected_mode_and_count_line();
    void check_box_click_toggles_once();
    void quick_selections();
};

// Checks a dialog built without a parent or root and never shown. Visibility is therefore read
// with isHidden, which reports the widget's own flag, while isVisible would be false for every
// child.
void TestDialogBulkRename::start_state() {
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;

    QCOMPARE(d.windowTitle(), QStringLiteral("Advanced Rename"));
    QVERIFY(!d.job_root.has_value());
    QCOMPARE(d.folder_edit->text(), QString());
    QCOMPARE(d.folder_edit->placeholderText(), QStringLiteral("Select a folder\u2026"));
    QCOMPARE(d.pattern_combo->currentText(), QStringLiteral("*"));
    QVERIFY(d.pattern_combo->isEditable());
    QVERIFY(!d.images_only_chk->isChecked());

    // First operation active in the stack, the list and the bar.
    QCOMPARE(d.stack->count(), 17);
    QCOMPARE(d.stack->currentIndex(), 0);
    QVERIFY(d.stack->isHidden());
    // Entries 4 to 10 are fixed operations without inputs, so their pages are bare. children()
    // also lists layouts, so even an empty layout on such a page would fail here.
    for (int i = 4; i <= 10; ++i) QVERIFY2(d.stack->widget(i)->children().isEmpty(), qPrintable(QString::number(i)));
    QVERIFY(testenv::op_list(d)->items().value(0)->is_active());
    for (int i = 1; i < 17; ++i) QVERIFY(!testenv::op_list(d)->items().value(i)->is_active());
    QCOMPARE(bar_texts(d), QStringList{QStringLiteral("Prefix:")});
    QVERIFY(bar_widgets(d).contains(d.prefix_edit));

    // Selected-rows mode off, its controls hidden.
    QVERIFY(!d.chk_selected_only->isChecked());
    QVERIFY(d.findChild<QWidget*>("selectionBanner")->isHidden());
    QVERIFY(d.findChild<QWidget*>("selectionControls")->isHidden());
    // Column 0 holds the ticks and has no use until the selected-rows mode is on.
    QVERIFY(d.table->isColumnHidden(0));
    QCOMPARE(d.apply_btn->text(), QStringLiteral("Apply Rename"));
    QCOMPARE(d.table->model()->columnCount(), 4);
    QCOMPARE(d.table->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("\u2713"));
    QCOMPARE(d.table->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("New name (preview)"));

    // The automatic refreshes replaced the first status, without a box.
    QCOMPARE(d.status_label->text(), QStringLiteral("Choose a valid folder to preview."));
    QCOMPARE(d.status_label->styleSheet(), QStringLiteral("color: #333; font-size: 12px;"));
    QCOMPARE(seam.calls.size(), 0);

    // Footer tooltips from the shared table.
    QStringList tips;
    // Collects "caption=tooltip" for the five footer captions only. A missing button or a second
    // one with the same caption changes the list and fails the comparison.
    for (auto* b : d.findChildren<QPushButton*>())
        if (QStringList{"Browse\u2026", "Preview", "Apply Rename", "Undo Last", "Close"}.contains(b->text()))
            tips << b->text() + u'=' + b->toolTip();
    // Sorting makes the comparison independent of the order in which the dialog creates its
    // buttons.
    tips.sort();
    // "Browse…" is never narrower than its caption (it was clipped at 72 px).
    for (auto* b : d.findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Browse\u2026")) {
            // The style sheet's padding and font count towards the size hint only once the widget
            // is polished.
            b->ensurePolished();
            // The dialog has not been shown, so the current width may not come from a finished
            // layout. It is enough that the maximum width would let the button reach its hint.
            QVERIFY2(b->width() >= b->sizeHint().width() || b->maximumWidth() >= b->sizeHint().width(),
                     qPrintable(QStringLiteral("%1 < %2").arg(b->maximumWidth()).arg(b->sizeHint().width())));
        }
    QCOMPARE(tips, (QStringList{"Apply Rename=Apply the rename to all files (or selected only)",
                                "Browse\u2026=Select the folder containing files to rename",
                                "Close=Close this dialog", "Preview=Preview the new filenames before applying",
                                "Undo Last=Undo the last rename operation"}));
}

// The field is expected to show the root's "input" subfolder. "/nowhere/jobs/A12/" must give the
// same path as the root without the final slash, with no doubled separator. toNativeSeparators
// keeps the rows valid where the separator is a backslash.
void TestDialogBulkRename::folder_field_from_root_data() {
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("has_root");
    QTest::newRow("no_root") << QString() << QString() << false;
    QTest::newRow("missing_root") << "/nowhere/jobs/A12" << QDir::toNativeSeparators("/nowhere/jobs/A12/input")
                                  << true;
    QTest::newRow("trailing_separator") << "/nowhere/jobs/A12/" << QDir::toNativeSeparators("/nowhere/jobs/A12/input")
                                        << true;
}

void TestDialogBulkRename::folder_field_from_root() {
    QFETCH(QString, root);
    QFETCH(QString, field);
    QFETCH(bool, has_root);
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d(nullptr, root);
    // An empty root string must leave the optional unset rather than hold an empty path.
    QCOMPARE(d.job_root.has_value(), has_root);
    QCOMPARE(d.folder_edit->text(), field);
    // The missing folder is no error: the preview just has nothing to show.
    QCOMPARE(seam.calls.size(), 0);
    QCOMPARE(testenv::preview_rows(d), 0);
}

// The expected minimum is 960 x 640, with each side capped at 100 px less than the available area.
// For 1366 x 728 the width stays 960 and the height becomes 728 - 100 = 628. For 1024 the width
// becomes 924. 1060 x 740 is the smallest area that still gives the full size.
void TestDialogBulkRename::minimum_size_data() {
    QTest::addColumn<QSize>("available");
    QTest::addColumn<QSize>("minimum");
    QTest::newRow("full_hd") << QSize(1920, 1040) << QSize(960, 640);
    QTest::newRow("laptop") << QSize(1366, 728) << QSize(960, 628);
    QTest::newRow("narrow") << QSize(1024, 728) << QSize(924, 628);
    QTest::newRow("exact_bounds") << QSize(1060, 740) << QSize(960, 640);
}

void TestDialogBulkRename::minimum_size() {
    QFETCH(QSize, available);
    QFETCH(QSize, minimum);
    // The function is static and works from the given size alone, so neither a dialog nor a real
    // screen of that size is needed.
    QCOMPARE(AdvancedRenameDialog::minimum_size_for(available), minimum);
}

// Tests the list by itself, with a counting callback in place of the dialog, so that calls and
// highlight can be checked separately.
void TestDialogBulkRename::op_list_catalogue_and_highlight() {
    int calls = 0;
    int last = -1;
    OpList list([&](int i) {
        ++calls;
        last = i;
    });
    // 22 equals the 17 entries plus the 5 headings compared below, so adding an entry or a heading
    // means updating these numbers too.
    QCOMPARE(OpList::GROUPS().size(), 22);
    QCOMPARE(list.items().size(), 17);
    QCOMPARE(list.items().value(16)->label()->text(), QStringLiteral("Rename and Number  \u2605"));
    QCOMPARE(list.items().value(10)->label()->text(), QStringLiteral("Normalize extension (.jpeg\u2192.jpg)"));
    QStringList headers;
    // Only direct children are headings. The captions of the entries are labels too, but they lie
    // deeper, inside their items, and a recursive search would mix them in.
    for (auto* l : list.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) headers << l->text();
    QCOMPARE(headers, (QStringList{"TEXT", "QUICK FIXES", "EXTENSIONS & CASE", "ADVANCED", "RENAME & NUMBER"}));
    // Building the list must not call back; only a press does.
    QCOMPARE(calls, 0);

    // A press of any button selects and calls back, also on the active entry.
    QTest::mousePress(list.items().value(7), Qt::RightButton);
    QCOMPARE(calls, 1);
    QCOMPARE(last, 7);
    QVERIFY(list.items().value(7)->is_active());
    QVERIFY(!list.items().value(0)->is_active());
    QCOMPARE(list.items().value(7)->styleSheet(),
             QStringLiteral("background: #e6f4f5; border-left: 3px solid #00838f;"));
    QTest::mousePress(list.items().value(7), Qt::LeftButton);
    QCOMPARE(calls, 2);

    // An index outside the list clears the highlight altogether. select() only changes the
    // highlight, so the call count stays at 2.
    list.select(99);
    for (auto* item : list.items()) QVERIFY(!item->is_active());
    QCOMPARE(calls, 2);
}

// Each row gives an entry number with the kind and parameters a fresh dialog must produce for it.
// The values are thus also the inputs' defaults, and changing a default in the dialog breaks its
// row.
void TestDialogBulkRename::mapping_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Params>("params");
    const QString sp = QStringLiteral(" ");
    QTest::newRow("prefix") << 0 << "prefix" << Params{{"prefix", QString()}};
    QTest::newRow("suffix") << 1 << "suffix" << Params{{"suffix", QString()}};
    QTest::newRow("remove_text") << 2 << "remove_text" << Params{{"remove", QString()}};
    QTest::newRow("replace_custom") << 3 << "replace_text" << Params{{"find", QString()}, {"replace", QString()}};
    // Entries 4 to 9 have no kind of their own. They are presets that go out as replace_text or
    // remove_text with fixed arguments, here a space replaced by nothing.
    QTest::newRow("remove_spaces") << 4 << "replace_text" << Params{{"find", sp}, {"replace", QString()}};
    QTest::newRow("remove_iphone") << 5 << "remove_text" << Params{{"remove", QString("IMG_")}};
    QTest::newRow("spaces_underscore") << 6 << "replace_text" << Params{{"find", sp}, {"replace", QString("_")}};
    QTest::newRow("spaces_hyphen") << 7 << "replace_text" << Params{{"find", sp}, {"replace", QString("-")}};
    QTest::newRow("underscore_hyphen") << 8 << "replace_text"
                                       << Params{{"find", QString("_")}, {"replace", QString("-")}};
    QTest::newRow("hyphen_underscore") << 9 << "replace_text"
                                       << Params{{"find", QString("-")}, {"replace", QString("_")}};
    QTest::newRow("normalize_ext") << 10 << "normalize_ext" << Params{};
    // Changing the extension is sent as a prefix operation whose prefix is empty, with the
    // extension in the additional key new_ext.
    QTest::newRow("change_ext") << 11 << "prefix" << Params{{"prefix", QString()}, {"new_ext", QString()}};
    QTest::newRow("case") << 12 << "case" << Params{{"case_mode", QString("none")}};
    // The numbers are spelled as qint64 so that they are stored as integers; as strings they would
    // appear quoted in the JSON that mapping compares.
    QTest::newRow("trim") << 13 << "trim" << Params{{"trim_start", qint64(0)}, {"trim_end", qint64(0)}};
    // The two numbering entries differ in their defaults: this one uses two digits and a space,
    // rename_number below uses three digits and an underscore.
    QTest::newRow("number") << 14 << "number"
                            << Params{{"pattern", QString("name_space_num")},
                                      {"start", qint64(1)},
                                      {"width", qint64(2)},
                                      {"sep", sp}};
    QTest::newRow("sanitize") << 15 << "sanitize" << Params{{"space_to", QString("_")}};
    QTest::newRow("rename_number") << 16 << "rename_number"
                                   << Params{{"base", QString()},
                                             {"sep", QString("_")},
                                             {"start", qint64(1)},
                                             {"width", qint64(3)}};
}

void TestDialogBulkRename::mapping() {
    QFETCH(int, index);
    QFETCH(QString, kind);
    QFETCH(Params, params);
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    // Goes through the list's click handler, so the path from the list to the stack and the bar is
    // tested along with the mapping.
    testenv::op_list(d)->on_op_clicked(index);
    QCOMPARE(d.stack->currentIndex(), index);
    const auto [got_kind, got_params] = d._selected_op_and_params();
    QCOMPARE(got_kind, kind);
    // Comparing the JSON text covers keys, values and value types in one step: the number 1 and
    // the string "1" come out differently.
    QCOMPARE(got_params.to_json().dump(), params.to_json().dump());
}

// Shows which typed values are cleaned up and which pass unchanged. The base loses its outer
// blanks, while the extension and the separator keep theirs, since a separator of two spaces is a
// legitimate choice.
void TestDialogBulkRename::mapping_reads_typed_inputs_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("extension_as_typed") << 11 << "new_ext" << " .PNG ";
    // The input is a tab, a space, "mirror x", a space and a no-break space. Everything outside
    // the words goes, the blank between them stays.
    QTest::newRow("base_trimmed") << 16 << "base" << "mirror x";
    QTest::newRow("base_of_blanks_empty") << 16 << "base" << "";
    QTest::newRow("sep_untrimmed") << 14 << "sep" << "  ";
    QTest::newRow("sanitize_keep_spaces") << 15 << "space_to" << " ";
    QTest::newRow("case_title") << 12 << "case_mode" << "title";
    QTest::newRow("number_paren") << 14 << "pattern" << "name_num_paren";
}

void TestDialogBulkRename::mapping_reads_typed_inputs() {
    QFETCH(int, index);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    // The inputs are filled before the entry is selected, so the values also have to survive the
    // move from the stack page into the bar.
    d.ext_edit->setText(QStringLiteral(" .PNG "));
    d.rn_base_edit->setText(QString(QTest::currentDataTag()) == QLatin1String("base_of_blanks_empty")
                                ? QStringLiteral(" \t ")
                                : QStringLiteral("\t mirror x \u00a0"));
    d.num_sep->setText(QStringLiteral("  "));
    // Index 2 is the choice that keeps spaces, and index 3 of the case box below is "title".
    // Reordering either box breaks the matching row.
    d.sanitize_space_combo->setCurrentIndex(2);
    d.case_combo->setCurrentIndex(3);
    // Only this row changes the pattern, so the others run with the default one.
    if (QString(QTest::currentDataTag()) == QLatin1String("number_paren")) d.num_pattern->setCurrentIndex(3);
    testenv::op_list(d)->on_op_clicked(index);
    // The parameters are kept in a local because the pointer taken from find() below points into
    // them and must not outlive them.
    const auto params = d._selected_op_and_params().second;
    const bulk_rename::ParamValue* v = params.find(key);
    // find() gives null for a key that is not there, so this check has to come before the
    // dereference below.
    QVERIFY(v);
    QCOMPARE(std::get<QString>(*v), expected);
}

// Expected bar contents in the notation of bar_items: plain text for labels and buttons, brackets
// for inputs. The order counts, because the lists are compared element by element.
void TestDialogBulkRename::bar_contents_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("replace") << 3
                             << QStringList{"Find:", "[find]", "Replace:", "[replace]", "Spaces\u2192_", "Spaces\u2192-",
                                            "_\u2192-", "-\u2192_", "Rm spaces"};
    // An entry without inputs still gets a hint that explains what it will do.
    QTest::newRow("iphone_hint") << 5
                                 << QStringList{"Removes iPhone IMG_ prefix  (IMG_1234.jpg \u2192 1234.jpg)."};
    QTest::newRow("extension") << 11
                               << QStringList{"New extension:", "[ext]",
                                              "Renames extension only \u2014 does not convert file contents."};
    QTest::newRow("number") << 14
                            << QStringList{"Pattern:", "[num_pattern]", "Start:", "[num_start]", "Digits:",
                                           "[num_width]", "Sep:", "[num_sep]"};
    QTest::newRow("rename_number") << 16
                                   << QStringList{"New name:", "[rn_base]", "Sep:", "[rn_sep]", "Start:", "[rn_start]",
                                                  "Digits:", "[rn_width]",
                                                  "e.g.  IMG_4822.jpg  \u2192  mirror_001.jpg"};
}

void TestDialogBulkRename::bar_contents() {
    QFETCH(int, index);
    QFETCH(QStringList, texts);
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    testenv::op_list(d)->on_op_clicked(index);
    QCOMPARE(bar_items(d), texts);
    // Only the entry's own inputs are in the bar.
    const QList<QWidget*> inputs = inputs_of(d);
    // Inputs are moved into the bar, not copied, so none of those on show may still have its stack
    // page as an ancestor.
    for (QWidget* w : bar_widgets(d))
        if (inputs.contains(w)) QCOMPARE(d.stack->widget(index)->isAncestorOf(w), false);
}

void TestDialogBulkRename::bar_switching_keeps_widget_count_and_values() {
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    // The dialog has to be shown because the loop below uses isVisible, which is false for every
    // child of a hidden window.
    d.show();
    // Visit every entry once so that every input has left its panel.
    for (int i = 0; i < 17; ++i) testenv::op_list(d)->on_op_clicked(i);
    testenv::op_list(d)->on_op_clicked(0);
    d.prefix_edit->setText(QStringLiteral("LOT_"));
    // Taken while entry 0 is showing, and compared again on entry 0, because each entry brings its
    // own number of labels and buttons.
    const int before = d.findChildren<QWidget*>().size();
    // The loop ends on entry 99 % 17 = 14, hence the extra click on 0 afterwards. No events are
    // processed in between, so old labels merely queued for later deletion would still be counted
    // and make the total grow.
    for (int n = 0; n < 100; ++n) testenv::op_list(d)->on_op_clicked(n % 17);
    testenv::op_list(d)->on_op_clicked(0);
    QCOMPARE(d.findChildren<QWidget*>().size(), before);

    // Inputs are never destroyed, never parentless windows, and out of sight
    // while their entry is not shown.
    for (QWidget* w : inputs_of(d)) {
        QVERIFY(w->parentWidget());
        // A widget that loses its parent turns into a top-level window, which could pop up on its
        // own.
        QVERIFY(!w->isWindow());
        QCOMPARE(w->isVisible(), w == d.prefix_edit);
    }
    QCOMPARE(d.prefix_edit->text(), QStringLiteral("LOT_"));
    // Moving the field between parents must not alter its own sheet. The comparison is on the
    // exact text, including the missing space before "padding".
    QCOMPARE(d.prefix_edit->styleSheet(),
             QStringLiteral("border: 1px solid #ccc; border-radius: 5px;padding: 5px 8px; font-size: 13px; "
                            "background: #fafafa;"));
    QCOMPARE(d._selected_op_and_params().second.to_json().dump(), std::string(R"({"prefix":"LOT_"})"));
    QCOMPARE(seam.calls.size(), 0);
}

void TestDialogBulkRename::quick_buttons_are_readable_under_the_launcher_style() {
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    // The launcher's window sheet: white text on its own blue buttons.
    QWidget launcher;
    launcher.setStyleSheet(QStringLiteral("QPushButton { background-color: #2d89ef; color: white; }"));
    AdvancedRenameDialog d(&launcher);
    testenv::op_list(d)->on_op_clicked(3);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    int quick = 0;
    for (QWidget* w : bar_widgets(d)) {
        auto* b = qobject_cast<QPushButton*>(w);
        if (!b) continue;
        ++quick;
        // The sheet's colours reach the palette only when the widget is polished.
        b->ensurePolished();
        const QColor text = b->palette().color(QPalette::ButtonText);
        const QColor back = b->palette().color(QPalette::Button);
        // Lightness runs from 0 to 255. White text on a white or pale button would give a
        // difference near 0 and fail.
        QVERIFY2(std::abs(text.lightness() - back.lightness()) > 100,
                 qPrintable(b->text() + ": " + text.name() + " on " + back.name()));
    }
    // Without this count the test would pass if the loop found no button at all.
    QCOMPARE(quick, 5);
}

// At the dialog's minimum size every text input of every operation keeps room
// for a dozen characters, and nothing in the bar is pushed out of sight.
void TestDialogBulkRename::inputs_keep_a_dozen_characters_at_minimum_size() {
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    d.setMinimumSize(AdvancedRenameDialog::minimum_size_for(QSize(1920, 1080)));
    d.resize(d.minimumSize());
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    for (int i = 0; i < adv_rename::OP_COUNT; ++i) {
        testenv::op_list(d)->on_op_clicked(i);
        // Switching entries can make the layout ask for more room and widen the dialog, so it is
        // brought back to its minimum for each entry.
        d.resize(d.minimumSize());
        // Layout changes are applied through posted events; without this call the geometry read
        // below would belong to the previous entry.
        QCoreApplication::processEvents();
        // The layout may still insist on more than 960 px. That is accepted up to 1820 px, the
        // screen width less the 100 px margin.
        QVERIFY2(d.width() <= 1920 - 100, qPrintable(QString::number(d.width())));
        for (QWidget* w : bar_widgets(d)) {
            // Translated into the bar's own coordinates so that it can be compared with the bar's
            // rectangle.
            const QRect in_bar = QRect(w->mapTo(testenv::params_bar(d), QPoint(0, 0)), w->size());
            QVERIFY2(testenv::params_bar(d)->rect().contains(in_bar), qPrintable(QStringLiteral("op %1: %2,%3 %4x%5 in %6x%7").arg(i).arg(in_bar.x()).arg(in_bar.y()).arg(in_bar.width()).arg(in_bar.height()).arg(testenv::params_bar(d)->width()).arg(testenv::params_bar(d)->height())));
            // Spin boxes are left out, since they hold numbers and need no room for a dozen
            // letters. They have already passed the check that they lie inside the bar.
            if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w)) continue;
            // Measured in the widget's own font: with an average character of 7 px the field needs
            // at least 84 px.
            const int dozen = w->fontMetrics().averageCharWidth() * 12;
            QVERIFY2(w->width() >= dozen,
                     qPrintable(QStringLiteral("op %1: %2 px < %3 px").arg(i).arg(w->width()).arg(dozen)));
        }
    }
}

// At 960 px, the dialog's least width on both screen sizes, no widget of any
// entry's bar is narrower than it asks to be at least (a squeezed field
// loses its border and its text), and none overlaps the next.
void TestDialogBulkRename::bar_fields_never_squeezed_at_960_data() {
    QTest::addColumn<int>("index");
    // One row per entry, so a failure names the operation and the remaining ones still run.
    for (int i = 0; i < adv_rename::OP_COUNT; ++i) QTest::addRow("op %d", i) << i;
}
void TestDialogBulkRename::bar_fields_never_squeezed_at_960() {
    QFETCH(int, index);
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    d.setMinimumSize(AdvancedRenameDialog::minimum_size_for(QSize(1366, 768)));
    d.resize(960, 640);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    testenv::op_list(d)->on_op_clicked(index);
    QCoreApplication::processEvents();
    // The widths below only mean something at 960 px. If an entry's layout had widened the dialog,
    // nothing would be squeezed and the test would prove little.
    QCOMPARE(d.width(), 960);
    // Starts below zero so that a first widget at x = 0 passes the overlap check.
    int right = -1;
    for (QWidget* w : bar_widgets(d)) {
        // With the Ignored policy a layout disregards the size hints, so only an explicitly set
        // minimum can be demanded of such a widget. For the others the larger of the set minimum
        // and the hint counts.
        const int least = w->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored
                              ? w->minimumWidth()
                              : std::max(w->minimumWidth(), w->minimumSizeHint().width());
        QVERIFY2(w->width() >= least, qPrintable(QStringLiteral("%1: %2 px < %3 px")
                                                     .arg(w->metaObject()->className())
                                                     .arg(w->width())
                                                     .arg(least)));
        QVERIFY2(w->x() >= right, qPrintable(QStringLiteral("%1 at %2 over %3").arg(w->metaObject()->className()).arg(w->x()).arg(right)));
        // A widget at x = 10 with a width of 50 moves the edge to 60, and the next one must start
        // there or further right. x() is relative to the parent, which the widgets of one layout
        // share.
        right = w->x() + w->width();
    }
    QVERIFY(right <= testenv::params_bar(d)->width());
}

void TestDialogBulkRename::quick_replace_buttons() {
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    testenv::op_list(d)->on_op_clicked(3);
    // A leftover value that the buttons must overwrite; otherwise a button that set only the find
    // field could go unnoticed.
    d.replace_edit->setText(QStringLiteral("zzz"));
    QPushButton* rm = nullptr;
    QPushButton* hyphen = nullptr;
    // The buttons are looked up by caption, and only after entry 3 has been selected, because they
    // belong to that entry's bar.
    for (QWidget* w : bar_widgets(d)) {
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            if (b->text() == QStringLiteral("Rm spaces")) rm = b;
            if (b->text() == QStringLiteral("_\u2192-")) hyphen = b;
        }
    }
    QVERIFY(rm && hyphen);
    QTest::mouseClick(hyphen, Qt::LeftButton);
    QCOMPARE(d.find_edit->text(), QStringLiteral("_"));
    QCOMPARE(d.replace_edit->text(), QStringLiteral("-"));
    // Removing spaces is a replacement of a space by nothing, so the replace field must be emptied
    // and not keep the "-" from the click before.
    QTest::mouseClick(rm, Qt::LeftButton);
    QCOMPARE(d.find_edit->text(), QStringLiteral(" "));
    QCOMPARE(d.replace_edit->text(), QString());
}

void TestDialogBulkRename::selected_mode_and_count_line() {
    QTemporaryDir dir;
    make_files(dir.path(), {"a.jpg", "b.jpg", "c.jpg", "d.jpg"});
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    // Setting the text is enough to refresh the preview. The count line below is read without
    // running the event loop, so the refresh has to happen within the call.
    d.folder_edit->setText(dir.path());
    testenv::op_list(d)->on_op_clicked(1);
    d.suffix_edit->setText(QStringLiteral("_x"));
    QCOMPARE(testenv::preview_count(d)->text(), QStringLiteral("4 files  \u2022  4 will change"));

    // Switching the mode on starts with every row checked, hence 4 checked of 4.
    d.chk_selected_only->setChecked(true);
    // The dialog is never shown in this test, so isVisible would be false in either mode.
    QVERIFY(!d.findChild<QWidget*>("selectionBanner")->isHidden());
    QVERIFY(!d.findChild<QWidget*>("selectionControls")->isHidden());
    QVERIFY(!d.table->isColumnHidden(0));
    QCOMPARE(d.apply_btn->text(), QStringLiteral("Apply to Selected"));
    QCOMPARE(testenv::preview_count(d)->text(), QStringLiteral("4 files  \u2022  4 checked  \u2022  4 will change"));

    // A click on a name unchecks the row: white, grey text.
    testenv::click_cell(d, 1, 1);
    QVERIFY(!testenv::row_ticked(d, 1));
    QCOMPARE(testenv::PreviewCell(d, 1, 3).background().color(), QColor("#ffffff"));
    QCOMPARE(testenv::PreviewCell(d, 1, 2).foreground().color(), QColor("#aaa"));
    // The new name stays bold on an unchecked row; only the colours change.
    QVERIFY(testenv::PreviewCell(d, 1, 3).font().bold());
    // In this mode only checked rows count as changing, so unticking one of four lowers both
    // numbers to 3.
    QCOMPARE(testenv::preview_count(d)->text(), QStringLiteral("4 files  \u2022  3 checked  \u2022  3 will change"));

    // Ticks follow the files across an edit of the operation's input.
    d.suffix_edit->setText(QStringLiteral("_y"));
    QCOMPARE(testenv::PreviewCell(d, 1, 1).text(), QStringLiteral("b.jpg"));
    QVERIFY(!testenv::row_ticked(d, 1));
    QVERIFY(testenv::row_ticked(d, 0) && testenv::row_ticked(d, 2) && testenv::row_ticked(d, 3));
    QCOMPARE(d.status_label->text(),
             QStringLiteral("Previewing 4 file(s). Tick rows to include, then click Apply to Selected."));
    // Full paths in row order, with the unticked b.jpg left out.
    QCOMPARE(testenv::ticked_files(d), (QStringList{dir.filePath("a.jpg"), dir.filePath("c.jpg"), dir.filePath("d.jpg")}));

    // A new file that shows up is unticked; the ticked ones stay ticked.
    make_files(dir.path(), {"bb.jpg"});
    d.refresh_preview(false);
    // The new file sorts in after b.jpg and pushes c.jpg from row 2 to row 3. Ticks kept by row
    // number would leave bb.jpg ticked here, so this shows that they belong to the files.
    QCOMPARE(testenv::PreviewCell(d, 2, 1).text(), QStringLiteral("bb.jpg"));
    QVERIFY(!testenv::row_ticked(d, 2));
    QVERIFY(testenv::row_ticked(d, 3));

    // A change of folder ticks every row again.
    d.folder_edit->setText(dir.path() + QStringLiteral("/"));
    for (int r = 0; r < testenv::preview_rows(d); ++r) QVERIFY(testenv::row_ticked(d, r));

    // Turning the mode off leaves the rows alone and drops the checked count.
    testenv::click_cell(d, 0, 2);
    d.chk_selected_only->setChecked(false);
    QVERIFY(!testenv::row_ticked(d, 0));
    QVERIFY(d.table->isColumnHidden(0));
    QCOMPARE(d.apply_btn->text(), QStringLiteral("Apply Rename"));
    // Row 0 is still unticked, yet all 5 files count as changing, because ticks have no effect in
    // the normal mode.
    QCOMPARE(testenv::preview_count(d)->text(), QStringLiteral("5 files  \u2022  5 will change"));
    // In the normal mode a click changes nothing.
    testenv::click_cell(d, 1, 1);
    QVERIFY(testenv::row_ticked(d, 1));
}

void TestDialogBulkRename::check_box_click_toggles_once() {
    QTemporaryDir dir;
    make_files(dir.path(), {"a.jpg", "b.jpg"});
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    // The clicks are aimed at real pixel positions, so the dialog needs a definite size and has to
    // be on screen.
    d.resize(1000, 700);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.folder_edit->setText(dir.path());
    d.chk_selected_only->setChecked(true);
    const int width = d.table->columnWidth(0);
    // Somewhere across the cell lies the check box itself; every click,
    // there or beside it, flips the row exactly once.
    for (int dx = 2; dx < width - 1; dx += 3) {
        const bool before = testenv::row_ticked(d, 0);
        click_check_cell(d.table, 0, dx);
        // If the box and the cell both reacted to one click, the row would flip twice and end as
        // it began, which this comparison catches.
        QVERIFY2(testenv::row_ticked(d, 0) != before, qPrintable(QStringLiteral("offset %1").arg(dx)));
    }
    // The clicks on row 0 must not have touched its neighbour.
    QVERIFY(testenv::row_ticked(d, 1));
}

void TestDialogBulkRename::quick_selections() {
    QTemporaryDir dir;
    make_files(dir.path(), {"a.JPG", "b.jpg", "c.jpg"});
    ui_seam::RecordingUiSeam seam;
    ui_seam::ScopedUiSeam scoped(&seam);
    AdvancedRenameDialog d;
    d.folder_edit->setText(dir.path());
    testenv::op_list(d)->on_op_clicked(10);  // only a.JPG changes (extension case)
    d.chk_selected_only->setChecked(true);

    d.btn_select_changed->click();
    QVERIFY(testenv::row_ticked(d, 0));
    QVERIFY(!testenv::row_ticked(d, 1) && !testenv::row_ticked(d, 2));
    QCOMPARE(testenv::PreviewCell(d, 2, 1).foreground().color(), QColor("#aaa"));
    QCOMPARE(testenv::preview_count(d)->text(), QStringLiteral("3 files  \u2022  1 checked  \u2022  1 will change"));

    // Inverting leaves b.jpg and c.jpg ticked. Their extension is already in the normal form, so 2
    // are checked but 0 will change.
    d.btn_select_inv->click();
    QVERIFY(!testenv::row_ticked(d, 0) && testenv::row_ticked(d, 1) && testenv::row_ticked(d, 2));
    QCOMPARE(testenv::PreviewCell(d, 0, 1).foreground().color(), QColor("#aaa"));
    QCOMPARE(testenv::PreviewCell(d, 1, 1).foreground().color(), QColor("#222"));
    QCOMPARE(testenv::preview_count(d)->text(), QStringLiteral("3 files  \u2022  2 checked  \u2022  0 will change"));
    // A second inversion restores the earlier selection. Row 0 is then both ticked and changing,
    // which gives it the tinted background.
    d.btn_select_inv->click();
    QVERIFY(testenv::row_ticked(d, 0) && !testenv::row_ticked(d, 1));
    QCOMPARE(testenv::PreviewCell(d, 0, 2).background().color(), QColor("#e6f4f5"));
    QCOMPARE(testenv::PreviewCell(d, 0, 2).foreground().color(), QColor("#222"));

    d.btn_select_none->click();
    QCOMPARE(testenv::ticked_files(d), QStringList());
    d.btn_select_all->click();
    QCOMPARE(testenv::ticked_files(d).size(), 3);
}

// The include below brings in the moc output for the Q_OBJECT class defined in this .cpp. Without
// it the class has no meta-object and the program does not link.
MOREL_TEST_MAIN(TestDialogBulkRename)
#include "test_dialog_bulk_rename.moc"
