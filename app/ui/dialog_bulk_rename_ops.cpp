// The advanced rename dialog's operations: the sidebar catalogue and list,
// the input panels, the mapping of the selected entry onto an engine
// operation, and the parameter bar that shows the selected entry's inputs.
#include "app/ui/dialog_bulk_rename.h"
#include "app/ui/styles/file_styles.h"
#include "app/ui/elided_label.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <tuple>

namespace adv_rename {

namespace {

// Adjacent literals are joined with nothing between them, so a declaration that ends a piece needs
// its own semicolon, as after "font-weight: 700" here.
const QString SECTION_CAPTION_STYLE = QStringLiteral(
    "color: #888; font-size: 10px; font-weight: 700;letter-spacing: 1px; padding: 10px 0 4px 0;");
const QString GROUP_HEADER_STYLE = QStringLiteral(
    "color: #888; font-size: 10px; font-weight: 700;letter-spacing: 1px; padding: 10px 14px 3px 14px;");
// The active, inactive and pointer looks all have a left border of 3 pixels, coloured or
// transparent. Keeping that width equal stops the caption from moving sideways when the highlight
// or the pointer comes and goes.
const QString ACTIVE_ITEM_STYLE = QStringLiteral("background: #e6f4f5; border-left: 3px solid #00838f;");
const QString ACTIVE_LABEL_STYLE =
    QStringLiteral("font-size: 12px; padding: 2px 0; color: #00636b; font-weight: 600;");
const QString INACTIVE_ITEM_STYLE = QStringLiteral("background: transparent; border-left: 3px solid transparent;");
const QString INACTIVE_LABEL_STYLE = QStringLiteral("font-size: 12px; padding: 2px 0; color: #333;");
// Has no label counterpart: the pointer look changes the entry's own sheet only and leaves the
// label in its inactive style.
const QString HOVER_ITEM_STYLE = QStringLiteral("background: #f0fafa; border-left: 3px solid transparent;");

}  // namespace

// Depends on the font the widget has at the time of the call, so it must be asked again after a
// font change. With an average character width of 7 pixels the result is 7 * 12 + 24 = 108.
int min_text_input_width(const QWidget* input) {
    return input->fontMetrics().averageCharWidth() * 12 + 24;
}

QLabel* section_label(const QString& text) {
    auto* lbl = new QLabel(text.toUpper());
    lbl->setStyleSheet(SECTION_CAPTION_STYLE);
    return lbl;
}

// ---- OpItem ----

OpItem::OpItem(const QString& label, int index, QWidget* parent) : QWidget(parent), _index(index) {
    // Created without a parent; adding it to the layout installed on this widget makes the entry
    // its owner.
    _lbl = new QLabel(label);
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(10, 5, 10, 5);
    lay->addWidget(_lbl);
    setCursor(Qt::PointingHandCursor);
    // Has to come after the label is created, because the style is applied to the label as well.
    _set_style(false);
}

// The flag is what enterEvent and leaveEvent go by later, so a change of look that skipped it
// would be undone as soon as the pointer left the entry.
void OpItem::set_active(bool active) {
    _active = active;
    _set_style(active);
}

// Sets the item and label sheets together and leaves _active alone, so leaveEvent can use it to
// restore a look without changing state.
void OpItem::_set_style(bool active) {
    setStyleSheet(active ? ACTIVE_ITEM_STYLE : INACTIVE_ITEM_STYLE);
    _lbl->setStyleSheet(active ? ACTIVE_LABEL_STYLE : INACTIVE_LABEL_STYLE);
}

// The list is found through the direct parent, so an entry placed in any other widget ignores
// presses. The callback runs to its end before the base handler is called on this same object, so
// it must not delete the entry.
void OpItem::mousePressEvent(QMouseEvent* event) {
    if (auto* list = qobject_cast<OpList*>(parentWidget())) list->on_op_clicked(_index);
    QWidget::mousePressEvent(event);
}

// An active entry keeps its highlight under the pointer; only inactive ones take the pointer look.
void OpItem::enterEvent(QEnterEvent* event) {
    if (!_active) setStyleSheet(HOVER_ITEM_STYLE);
    QWidget::enterEvent(event);
}

// Goes by the state now, not the one at entry: an inactive entry that was pressed while under the
// pointer has become active and keeps the highlight when the pointer leaves.
void OpItem::leaveEvent(QEvent* event) {
    _set_style(_active);
    QWidget::leaveEvent(event);
}

// ---- OpList ----

const QList<GroupRow>& OpList::GROUPS() {
    // The index is the contract, not the row's place: it is the page number given to the stack and
    // the case number in both _selected_op_and_params and _populate_params_bar. Rows may be
    // reordered freely, but changing an index means changing both switches too. "Case changes",
    // for example, is 12 in all three. The list is built on the first call and shared by reference
    // afterwards.
    static const QList<GroupRow> rows = {
        {QStringLiteral("Text"), -1},
        {QStringLiteral("Add prefix"), 0},
        {QStringLiteral("Add suffix"), 1},
        {QStringLiteral("Remove text"), 2},
        {QStringLiteral("Replace text (custom)"), 3},
        {QStringLiteral("Quick Fixes"), -1},
        {QStringLiteral("Remove spaces"), 4},
        {QStringLiteral("Remove iPhone IMG_"), 5},
        {QStringLiteral("Spaces \u2192 _"), 6},
        {QStringLiteral("Spaces \u2192 -"), 7},
        {QStringLiteral("Convert _ \u2192 -"), 8},
        {QStringLiteral("Convert - \u2192 _"), 9},
        {QStringLiteral("Extensions & Case"), -1},
        {QStringLiteral("Normalize extension (.jpeg\u2192.jpg)"), 10},
        {QStringLiteral("Change extension (rename only)"), 11},
        {QStringLiteral("Case changes"), 12},
        {QStringLiteral("Advanced"), -1},
        {QStringLiteral("Trim characters"), 13},
        {QStringLiteral("Number files"), 14},
        {QStringLiteral("Sanitize filenames (safe)"), 15},
        {QStringLiteral("Rename & Number"), -1},
        {QStringLiteral("Rename and Number  \u2605"), 16},
    };
    return rows;
}

OpList::OpList(Callback on_select, QWidget* parent) : QWidget(parent), _on_select(std::move(on_select)) {
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    // Headers become plain labels that take no part in selection; only entries with an index of 0
    // or more go into the map that select() walks.
    for (const GroupRow& row : GROUPS()) {
        if (row.index < 0) {
            auto* header = new QLabel(row.label.toUpper());
            header->setStyleSheet(GROUP_HEADER_STYLE);
            lay->addWidget(header);
        } else {
            // The list must be the entry's direct parent, since mousePressEvent looks for an
            // OpList there and nowhere else.
            auto* item = new OpItem(row.label, row.index, this);
            lay->addWidget(item);
            _items.insert(row.index, item);
        }
    }
    // Takes up the spare height below the last entry, so the rows stay packed at the top.
    lay->addStretch(1);
    // Runs after the map is filled, otherwise there would be nothing to highlight. It goes through
    // select() rather than on_op_clicked(), which keeps the callback silent during construction.
    select(0);
}

// The highlight moves first, so the callback already sees the new state. An empty callback is
// skipped, because calling an empty std::function throws.
void OpList::on_op_clicked(int index) {
    select(index);
    if (_on_select) _on_select(index);
}

// Visits every entry rather than just the new one, which is how the previous highlight is cleared
// without being remembered. An index with no entry, such as -1, matches nothing and turns them all
// off.
void OpList::select(int index) {
    for (auto it = _items.cbegin(); it != _items.cend(); ++it) it.value()->set_active(it.key() == index);
}

}  // namespace adv_rename

// ---- input panels ----

namespace {

// A panel that is never shown: its only job is to be the inputs' first parent.
QWidget* make_panel(const QList<QWidget*>& inputs) {
    // The panel comes back without a parent, so the caller has to give it an owner. Until an input
    // is first moved to the parameter bar, it lives and dies with its panel.
    auto* panel = new QWidget;
    auto* lay = new QHBoxLayout(panel);
    for (QWidget* w : inputs) lay->addWidget(w);
    return panel;
}

QLineEdit* line_edit(const QString& text, const QString& placeholder) {
    auto* e = new QLineEdit;
    file_styles::light_before_sheet(e);
    // Nothing is connected to a widget this new, so setting its starting text triggers no preview
    // refresh.
    e->setText(text);
    if (!placeholder.isEmpty()) e->setPlaceholderText(placeholder);
    return e;
}

QSpinBox* spin_box(int minimum, int maximum, int value) {
    auto* s = new QSpinBox;
    file_styles::light_before_sheet(s);
    // The range goes first because setValue clamps to the range in force. A new spin box allows 0
    // to 99, so a starting value of 500 set before the range would end up as 99.
    s->setRange(minimum, maximum);
    s->setValue(value);
    return s;
}

// Callers later read the chosen position, not the text, so the order of `items` is part of the
// mapping while the wording is only for display.
QComboBox* combo_box(const QStringList& items) {
    auto* c = new QComboBox;
    file_styles::light_before_sheet(c);
    c->addItems(items);
    c->setCurrentIndex(0);
    return c;
}

}  // namespace

// Like the other panel builders, this fills in the member pointers of its inputs. All builders
// must have run before _input_widgets, _wire_panel_changes or the mapping is used, as those take
// the pointers without a null check.
QWidget* AdvancedRenameDialog::_panel_prefix() {
    prefix_edit = line_edit(QString(), QStringLiteral("Example: LOT123_"));
    return make_panel({prefix_edit});
}

QWidget* AdvancedRenameDialog::_panel_suffix() {
    suffix_edit = line_edit(QString(), QStringLiteral("Example: _front"));
    return make_panel({suffix_edit});
}

QWidget* AdvancedRenameDialog::_panel_remove() {
    remove_edit = line_edit(QString(), QStringLiteral("Text to remove\u2026"));
    return make_panel({remove_edit});
}

QWidget* AdvancedRenameDialog::_panel_replace() {
    find_edit = line_edit(QString(), QStringLiteral("Find"));
    replace_edit = line_edit(QString(), QStringLiteral("Replace with"));
    return make_panel({find_edit, replace_edit});
}

QWidget* AdvancedRenameDialog::_panel_extension() {
    ext_edit = line_edit(QString(), QStringLiteral("Example: jpg  (or .jpg)"));
    return make_panel({ext_edit});
}

QWidget* AdvancedRenameDialog::_panel_case() {
    // The order must match the `modes` list in _selected_op_and_params: position 2, "ALL UPPER
    // CASE", is sent as "upper".
    case_combo = combo_box({QStringLiteral("No change"), QStringLiteral("All lower case"),
                            QStringLiteral("ALL UPPER CASE"), QStringLiteral("Title Case"),
                            QStringLiteral("Capitalize first letter")});
    return make_panel({case_combo});
}

QWidget* AdvancedRenameDialog::_panel_trim() {
    trim_start_spin = spin_box(0, 500, 0);
    trim_end_spin = spin_box(0, 500, 0);
    return make_panel({trim_start_spin, trim_end_spin});
}

QWidget* AdvancedRenameDialog::_panel_number() {
    // The order must match the `patterns` list in _selected_op_and_params: position 3, "name + sep
    // + (##)", is sent as "name_num_paren".
    num_pattern = combo_box({QStringLiteral("name + sep + ##"), QStringLiteral("## + sep + name"),
                             QStringLiteral("## only"), QStringLiteral("name + sep + (##)")});
    num_start = spin_box(0, 999999, 1);
    num_width = spin_box(0, 12, 2);
    // The separator starts as one space, not as an empty field, although the two look alike on
    // screen.
    num_sep = line_edit(QStringLiteral(" "), QString());
    num_sep->setMaximumWidth(80);
    return make_panel({num_pattern, num_start, num_width, num_sep});
}

QWidget* AdvancedRenameDialog::_panel_sanitize() {
    // The mapping tells these apart by position: 0 gives an underscore, 1 a hyphen, and anything
    // else keeps the space.
    sanitize_space_combo = combo_box(
        {QStringLiteral("Spaces \u2192 _"), QStringLiteral("Spaces \u2192 -"), QStringLiteral("Keep spaces")});
    return make_panel({sanitize_space_combo});
}

QWidget* AdvancedRenameDialog::_panel_rename_number() {
    rn_base_edit = line_edit(QString(), QStringLiteral("New base name  (e.g. mirror)"));
    rn_sep_edit = line_edit(QStringLiteral("_"), QString());
    rn_sep_edit->setMaximumWidth(60);
    rn_start_spin = spin_box(0, 999999, 1);
    // At least one digit is required here, unlike num_width, which may be 0. The defaults of
    // separator "_", start 1 and three digits are those of the example in the bar, mirror_001.jpg.
    rn_width_spin = spin_box(1, 8, 3);
    return make_panel({rn_base_edit, rn_sep_edit, rn_start_spin, rn_width_spin});
}

// _clear_params_bar uses this list to tell lasting inputs from throwaway widgets. An input missing
// from it would be deleted when its entry leaves the bar, and its member pointer would dangle. A
// new input therefore has to be added here as well as in _wire_panel_changes.
QList<QWidget*> AdvancedRenameDialog::_input_widgets() const {
    return {prefix_edit,     suffix_edit,   remove_edit, find_edit,     replace_edit,         ext_edit,
            num_sep,         rn_base_edit,  rn_sep_edit, case_combo,    num_pattern,          sanitize_space_combo,
            trim_start_spin, trim_end_spin, num_start,   num_width,     rn_start_spin,        rn_width_spin};
}

// ---- mapping ----

std::pair<QString, bulk_rename::Params> AdvancedRenameDialog::_selected_op_and_params() const {
    using bulk_rename::Params;
    const QString space = QStringLiteral(" ");
    // The page stack decides which entry counts, not the sidebar highlight. Entries 4 to 10 have
    // no inputs and return fixed parameters; the others read their widgets at the moment of the
    // call.
    switch (stack->currentIndex()) {
    case 0:
        return {QStringLiteral("prefix"), Params{{QStringLiteral("prefix"), prefix_edit->text()}}};
    case 1:
        return {QStringLiteral("suffix"), Params{{QStringLiteral("suffix"), suffix_edit->text()}}};
    case 2:
        return {QStringLiteral("remove_text"), Params{{QStringLiteral("remove"), remove_edit->text()}}};
    case 3:
        // Both texts are passed as typed, without trimming, because a space is a meaningful thing
        // to find or to insert.
        return {QStringLiteral("replace_text"),
                Params{{QStringLiteral("find"), find_edit->text()}, {QStringLiteral("replace"), replace_edit->text()}}};
    case 4:
        // Removing spaces is a replacement of a space by an empty text, so it shares the operation
        // of entries 3 and 6 to 9.
        return {QStringLiteral("replace_text"),
                Params{{QStringLiteral("find"), space}, {QStringLiteral("replace"), QString()}}};
    case 5:
        return {QStringLiteral("remove_text"), Params{{QStringLiteral("remove"), QStringLiteral("IMG_")}}};
    case 6:
        return {QStringLiteral("replace_text"),
                Params{{QStringLiteral("find"), space}, {QStringLiteral("replace"), QStringLiteral("_")}}};
    case 7:
        return {QStringLiteral("replace_text"),
                Params{{QStringLiteral("find"), space}, {QStringLiteral("replace"), QStringLiteral("-")}}};
    case 8:
        return {QStringLiteral("replace_text"),
                Params{{QStringLiteral("find"), QStringLiteral("_")}, {QStringLiteral("replace"), QStringLiteral("-")}}};
    case 9:
        return {QStringLiteral("replace_text"),
                Params{{QStringLiteral("find"), QStringLiteral("-")}, {QStringLiteral("replace"), QStringLiteral("_")}}};
    case 10:
        return {QStringLiteral("normalize_ext"), Params{}};
    case 11:
        // Changing the extension travels as the prefix operation with an empty prefix, so new_ext
        // is the only parameter that carries the user's text. The extension is passed on as typed,
        // with or without its dot.
        return {QStringLiteral("prefix"),
                Params{{QStringLiteral("prefix"), QString()}, {QStringLiteral("new_ext"), ext_edit->text()}}};
    case 12: {
        static const QStringList modes = {QStringLiteral("none"), QStringLiteral("lower"), QStringLiteral("upper"),
                                          QStringLiteral("title"), QStringLiteral("capitalize")};
        // Looks the mode up by combo position, so position 3 gives "title". With nothing selected
        // the position is -1, and value() then falls back to "none" instead of reading outside the
        // list.
        const QString mode = modes.value(case_combo->currentIndex(), modes.first());
        return {QStringLiteral("case"), Params{{QStringLiteral("case_mode"), mode}}};
    }
    case 13:
        // Spin boxes deliver int; the values are widened so that every number placed in Params
        // here has the type qint64, as in the two numbering entries.
        return {QStringLiteral("trim"),
                Params{{QStringLiteral("trim_start"), qint64(trim_start_spin->value())},
                       {QStringLiteral("trim_end"), qint64(trim_end_spin->value())}}};
    case 14: {
        static const QStringList patterns = {QStringLiteral("name_space_num"), QStringLiteral("num_space_name"),
                                             QStringLiteral("num_only"), QStringLiteral("name_num_paren")};
        // A position outside the list, such as -1 for no selection, falls back to
        // "name_space_num".
        const QString pattern = patterns.value(num_pattern->currentIndex(), patterns.first());
        return {QStringLiteral("number"),
                Params{{QStringLiteral("pattern"), pattern},
                       {QStringLiteral("start"), qint64(num_start->value())},
                       {QStringLiteral("width"), qint64(num_width->value())},
                       {QStringLiteral("sep"), num_sep->text()}}};
    }
    case 15: {
        const int pos = sanitize_space_combo->currentIndex();
        // "Keep spaces" is expressed as turning a space into a space. No selection (-1) ends up
        // there too.
        const QString to = pos == 0 ? QStringLiteral("_") : pos == 1 ? QStringLiteral("-") : space;
        return {QStringLiteral("sanitize"), Params{{QStringLiteral("space_to"), to}}};
    }
    // Serves entry 16 and any page number without a case of its own, so a new entry needs its case
    // above or it would run as rename and number. Only the base name goes through
    // trim_white_space; the separator stays as typed, so a space can be used as one.
    default:
        return {QStringLiteral("rename_number"),
                Params{{QStringLiteral("base"), bulk_rename::trim_white_space(rn_base_edit->text())},
                       {QStringLiteral("sep"), rn_sep_edit->text()},
                       {QStringLiteral("start"), qint64(rn_start_spin->value())},
                       {QStringLiteral("width"), qint64(rn_width_spin->value())}}};
    }
}

// ---- parameter bar ----

namespace {

const QString FIELD_LABEL_STYLE = QStringLiteral("font-size: 12px; color: #555; font-weight: 600;");
const QString TEXT_FIELD_STYLE = QStringLiteral(
    "border: 1px solid #ccc; border-radius: 5px;padding: 5px 8px; font-size: 13px; background: #fafafa;");
const QString CHOICE_FIELD_STYLE = QStringLiteral(
    "border: 1px solid #ccc; border-radius: 5px;padding: 5px 8px; font-size: 12px; background: #fff;");
const QString HINT_STYLE = QStringLiteral("color: #999; font-size: 12px; font-style: italic;");
const QString NOTE_STYLE = QStringLiteral("color: #888; font-size: 11px; font-style: italic;");
const QString EXAMPLE_STYLE = QStringLiteral("color: #00636b; font-size: 11px; font-style: italic;");
// Text colour set here too: the launcher's own button rule (white on blue)
// would otherwise reach these light buttons through the parent window.
const QString QUICK_BUTTON_STYLE = QStringLiteral(
    "QPushButton { background: #f0f0f0; color: #222; border: 1px solid #ccc;border-radius: 4px; padding: 0 8px; "
    "font-size: 11px; }QPushButton:hover { background: #e0e0e0; color: #222; }");

QLabel* styled_label(const QString& text, const QString& style) {
    auto* lbl = new QLabel(text);
    // A label guesses by default whether its text is rich text; fixing the format shows every
    // character literally.
    lbl->setTextFormat(Qt::PlainText);
    lbl->setStyleSheet(style);
    return lbl;
}

}  // namespace

void AdvancedRenameDialog::_on_op_changed(int index) {
    _guard([&] {
        // The stack comes first because _selected_op_and_params reads the current entry from it; a
        // refresh before this step would work with the previous operation. If a step throws, the
        // later ones are skipped and _guard reports it.
        stack->setCurrentIndex(index);
        // Needed when the entry changes by other means than a press. After a press it repeats the
        // same highlight, and since select() calls nothing back there is no loop.
        _op_list->select(index);
        _populate_params_bar(index);
        refresh_preview(true);
    });
}

void AdvancedRenameDialog::_clear_params_bar() {
    const QList<QWidget*> inputs = _input_widgets();
    // Taking an item closes the gap, so the next one is again at position 0, until takeAt returns
    // null for an empty layout. It removes only the layout entry: the widget itself is still a
    // child of its old parent and has to be moved or deleted separately.
    while (QLayoutItem* item = _params_bar_layout->takeAt(0)) {
        // Spacings and stretches have no widget; for them only the layout item is freed.
        if (QWidget* w = item->widget()) {
            // Inputs live as long as the dialog; what the bar made for one entry dies here.
            if (inputs.contains(w))
                w->setParent(_input_holder);
            else
                delete w;
        }
        // takeAt hands ownership of the item to the caller, whichever kind it was.
        delete item;
    }
}

void AdvancedRenameDialog::_populate_params_bar(int index) {
    // Returns the previous entry's inputs to the hidden holder before new ones are added. Because
    // the widgets are reused rather than rebuilt, what the user typed for an entry is still there
    // on coming back to it.
    _clear_params_bar();
    QHBoxLayout* bar = _params_bar_layout;

    auto _lbl = [](const QString& text) { return styled_label(text, FIELD_LABEL_STYLE); };
    // Returns its argument so that it can be nested in input(): the style sheet is then set before
    // the minimum width is measured.
    auto _inp = [](QLineEdit* w) {
        w->setStyleSheet(TEXT_FIELD_STYLE);
        return w;
    };
    auto _hint = [bar](const QString& msg) {
        bar->addWidget(styled_label(msg, HINT_STYLE));
        bar->addStretch(1);
    };
    // Inputs come back from the hidden holder, or from their panel the first
    // time. Text inputs keep room for a dozen characters even at the
    // dialog's minimum size; number boxes for their largest value.
    auto input = [bar](QWidget* w, int stretch = 0) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) {
            w->setMinimumWidth(adv_rename::min_text_input_width(w));
        } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            // Measures the longest number the box can hold: six digits for a maximum of 999999,
            // three for 500. The added 40 pixels are for everything around the digits.
            spin->setMinimumWidth(spin->fontMetrics().horizontalAdvance(QString::number(spin->maximum())) + 40);
        }
        bar->addWidget(w, stretch);
        // Qt hides a widget when its parent is changed with setParent, as happens on the way to
        // the holder, so an input has to be shown again each time it enters the bar.
        w->show();
    };
    auto choice = [](QComboBox* c) {
        c->setStyleSheet(CHOICE_FIELD_STYLE);
        return c;
    };

    // The case numbers are the catalogue indices of OpList::GROUPS. An index outside them leaves
    // the bar empty.
    switch (index) {
    case 0:
        bar->addWidget(_lbl(QStringLiteral("Prefix:")));
        input(_inp(prefix_edit), 1);
        break;
    case 1:
        bar->addWidget(_lbl(QStringLiteral("Suffix:")));
        input(_inp(suffix_edit), 1);
        break;
    case 2:
        bar->addWidget(_lbl(QStringLiteral("Remove:")));
        input(_inp(remove_edit), 1);
        break;
    case 3: {
        bar->addWidget(_lbl(QStringLiteral("Find:")));
        input(_inp(find_edit), 1);
        bar->addWidget(_lbl(QStringLiteral("Replace:")));
        input(_inp(replace_edit), 1);
        // Each tuple holds the button text, the text to find and its replacement. The pairs are
        // those of entries 4 and 6 to 9, but here they only fill the two fields, which the user
        // can still edit.
        const QList<std::tuple<QString, QString, QString>> quick = {
            {QStringLiteral("Spaces\u2192_"), QStringLiteral(" "), QStringLiteral("_")},
            {QStringLiteral("Spaces\u2192-"), QStringLiteral(" "), QStringLiteral("-")},
            {QStringLiteral("_\u2192-"), QStringLiteral("_"), QStringLiteral("-")},
            {QStringLiteral("-\u2192_"), QStringLiteral("-"), QStringLiteral("_")},
            {QStringLiteral("Rm spaces"), QStringLiteral(" "), QString()},
        };
        for (const auto& [text, find, repl] : quick) {
            auto* b = new QPushButton(text);
            b->setAutoDefault(false);  // see modals::_no_enter_button
            b->setFixedHeight(28);
            b->setStyleSheet(QUICK_BUTTON_STYLE);
            // The two texts are captured by copy because `quick` is gone by the time of a click.
            // The handler must not rebuild the bar: _clear_params_bar deletes these buttons at
            // once, including the one whose click is still being handled.
            connect(b, &QPushButton::clicked, this, [this, find, repl] { _set_replace(find, repl); });
            bar->addWidget(b);
        }
        break;
    }
    case 4:
        _hint(QStringLiteral("Removes all spaces from filenames."));
        break;
    case 5:
        _hint(QStringLiteral("Removes iPhone IMG_ prefix  (IMG_1234.jpg \u2192 1234.jpg)."));
        break;
    case 6:
        _hint(QStringLiteral("Converts spaces to underscores."));
        break;
    case 7:
        _hint(QStringLiteral("Converts spaces to hyphens."));
        break;
    case 8:
        _hint(QStringLiteral("Converts underscores to hyphens."));
        break;
    case 9:
        _hint(QStringLiteral("Converts hyphens to underscores."));
        break;
    case 10:
        _hint(QStringLiteral("Normalises .jpeg \u2192 .jpg and lowercases all extensions."));
        break;
    case 11:
        bar->addWidget(_lbl(QStringLiteral("New extension:")));
        input(_inp(ext_edit), 0);
        bar->addWidget(styled_label(QStringLiteral("Renames extension only \u2014 does not convert file contents."),
                                    NOTE_STYLE));
        bar->addStretch(1);
        break;
    case 12:
        bar->addWidget(_lbl(QStringLiteral("Case:")));
        input(choice(case_combo));
        bar->addStretch(1);
        break;
    case 13:
        bar->addWidget(_lbl(QStringLiteral("Trim from start:")));
        input(trim_start_spin);
        bar->addSpacing(16);
        bar->addWidget(_lbl(QStringLiteral("Trim from end:")));
        input(trim_end_spin);
        bar->addStretch(1);
        break;
    case 14:
        bar->addWidget(_lbl(QStringLiteral("Pattern:")));
        input(choice(num_pattern));
        bar->addSpacing(8);
        bar->addWidget(_lbl(QStringLiteral("Start:")));
        input(num_start);
        bar->addSpacing(8);
        bar->addWidget(_lbl(QStringLiteral("Digits:")));
        input(num_width);
        bar->addSpacing(8);
        bar->addWidget(_lbl(QStringLiteral("Sep:")));
        input(num_sep);
        bar->addStretch(1);
        break;
    case 15:
        bar->addWidget(_lbl(QStringLiteral("Sanitize mode:")));
        input(choice(sanitize_space_combo));
        bar->addWidget(
            styled_label(QStringLiteral("Removes illegal chars, collapses repeats, trims ends."), NOTE_STYLE));
        bar->addStretch(1);
        break;
    case 16:
        bar->addWidget(_lbl(QStringLiteral("New name:")));
        input(_inp(rn_base_edit), 1);
        bar->addSpacing(8);
        bar->addWidget(_lbl(QStringLiteral("Sep:")));
        input(_inp(rn_sep_edit), 0);
        bar->addSpacing(8);
        bar->addWidget(_lbl(QStringLiteral("Start:")));
        input(rn_start_spin);
        bar->addSpacing(8);
        bar->addWidget(_lbl(QStringLiteral("Digits:")));
        input(rn_width_spin);
        bar->addStretch(1);
        {
            // Only an illustration: it takes the room the fields leave, on up
            // to two lines, and is elided before any field is squeezed.
            auto* example = new ElidedLabel(QStringLiteral("e.g.  IMG_4822.jpg  \u2192  mirror_001.jpg"));
            example->setStyleSheet(EXAMPLE_STYLE);
            example->set_elide_mode(Qt::ElideRight);
            example->set_max_lines(2);
            // Ignored makes the layout disregard the label's own width hint, so a long example
            // cannot widen the bar.
            example->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            bar->addWidget(example, 1);
        }
        break;
    default:
        break;
    }
}

void AdvancedRenameDialog::_wire_panel_changes() {
    // Takes no arguments, so one lambda fits the text, index and value signals alike; the new
    // value is read from the widget instead. Passing true marks the refresh as following an edit.
    auto refresh = [this] { refresh_preview(true); };
    // These signals also fire when code changes a value, which is how the quick buttons reach the
    // preview. The three loops cover the same eighteen inputs as _input_widgets. Call this once
    // only: a second call would connect everything again and refresh twice per edit.
    for (QLineEdit* e : {prefix_edit, suffix_edit, remove_edit, find_edit, replace_edit, ext_edit, num_sep,
                         rn_base_edit, rn_sep_edit})
        connect(e, &QLineEdit::textChanged, this, refresh);
    for (QComboBox* c : {case_combo, num_pattern, sanitize_space_combo})
        connect(c, &QComboBox::currentIndexChanged, this, refresh);
    for (QSpinBox* s : {trim_start_spin, trim_end_spin, num_start, num_width, rn_start_spin, rn_width_spin})
        connect(s, &QSpinBox::valueChanged, this, refresh);
}

// Has no refresh of its own and relies on textChanged, which is sent only for a real change. Two
// changed fields therefore give two refreshes, the last of which sees both new texts, and pressing
// the same button again gives none.
void AdvancedRenameDialog::_set_replace(const QString& find, const QString& repl) {
    find_edit->setText(find);
    replace_edit->setText(repl);
}
