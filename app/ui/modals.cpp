/*
 * Builds the dialogs' widgets in code and runs most of them through functions that put a dialog on
 * the stack, size it, centre it and block in exec(). Such a dialog leaves its outcome in public
 * members, which the function reads after exec() returns and hands to a callback while the dialog
 * still exists. The progress dialog has no such function: its owner shows, updates and closes it.
 * Notices and questions build no dialog here and go to ui_seam::ui().
 */
#include "app/ui/modals.h"

#include "app/ui/ui_seam.h"
#include "app/core/prefs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace modals {

// ---- shared helpers ----

void _set_modal_flags(QDialog* d) {
    d->setModal(true);
    d->setWindowModality(Qt::ApplicationModal);
}

QLabel* _wrap_label(const QString& text, bool bold, int size) {
    auto* label = new QLabel(text);
    // Without this QLabel guesses the format, and text that looks like markup would be shown as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font;
    font.setPointSize(size);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

void _center_on_parent(QDialog* dlg, QWidget* parent) {
    if (!parent || !dlg) return;
    // The dialog needs its final size by now, so callers run adjustSize() first. A parent frame at
    // (100, 100) of 800 by 600 has its centre at (499, 399); a 400 by 200 dialog then lands at
    // (300, 300).
    QRect frame = dlg->frameGeometry();
    frame.moveCenter(parent->frameGeometry().center());
    dlg->move(frame.topLeft());
}

void _no_enter_button(QDialog* dlg) {
    for (QPushButton* b : dlg->findChildren<QPushButton*>()) {
        // Both flags must go: buttons in a QDialog are auto-default from the start, and the dialog
        // may give Enter to such a button even when none is marked default.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
}

// ---- welcome dialog ----

WelcomeDialog::WelcomeDialog(QWidget* parent, const std::optional<WelcomeModalConfig>& config)
    : QDialog(parent), cfg(config.value_or(WelcomeModalConfig{})) {
    setWindowTitle(cfg.app_name + QStringLiteral(" \u2014 ") + cfg.title);
    _set_modal_flags(this);
    setMinimumWidth(560);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_wrap_label(cfg.headline, true, 14));
    layout->addSpacing(8);
    layout->addWidget(_wrap_label(cfg.body, false, 11));
    layout->addSpacing(8);
    if (cfg.show_dont_show_again) {
        chk = new QCheckBox(cfg.dont_show_again_label);
        chk->setChecked(false);
        layout->addWidget(chk);
    }
    layout->addStretch(1);

    auto* buttons = new QDialogButtonBox();
    // The accept role makes a click emit accepted, which leads to the override below and so to the
    // check box being read.
    buttons->addButton(QStringLiteral("Get Started"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &WelcomeDialog::accept);
    layout->addWidget(buttons);
}

void WelcomeDialog::accept() {
    // Read before the base call, so the flag is already right when the dialog's closing signals go
    // out. Without a check box it stays false.
    if (chk) dont_show_again = chk->isChecked();
    QDialog::accept();
}

void show_welcome_modal(QWidget* parent, const std::optional<WelcomeModalConfig>& config,
                        const std::function<void(bool)>& on_close) {
    WelcomeDialog dlg(parent, config);
    dlg.adjustSize();
    _center_on_parent(&dlg, parent);
    dlg.exec();
    // Runs after every way of closing, Escape included, so the callback must expect false.
    if (on_close) on_close(dlg.dont_show_again);
}

bool welcome_wanted_at_start() {
    // A hand-edited value that is not a boolean counts as "show".
    return prefs().show_welcome();
}

void remember_welcome_choice(bool dont_show_again) {
    if (dont_show_again) prefs().set_show_welcome(false);
}

void show_welcome_at_start() {
    if (!welcome_wanted_at_start()) return;
    show_welcome_modal(nullptr, std::nullopt, remember_welcome_choice);
}

// ---- ready notice and message boxes ----

const QString READY_TEXT = QStringLiteral(
    "Ready.\n\nCheck options desired and add images by Drag & Drop or Select Files\u2026 / Select Folder\u2026");

void show_ready_modal(QWidget* parent) {
    ui_seam::ui().information(parent, QStringLiteral("Ready"), READY_TEXT);
}

bool confirm(QWidget* parent, const QString& title, const QString& message) {
    return ui_seam::ui().question(parent, title, message, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void alert(QWidget* parent, const QString& title, const QString& message) {
    ui_seam::ui().information(parent, title, message);
}

void error(QWidget* parent, const QString& title, const QString& message) {
    ui_seam::ui().critical(parent, title, message);
}

// ---- input choice ----

InputSelectDialog::InputSelectDialog(QWidget* parent, const std::optional<InputSelectConfig>& config)
    : QDialog(parent), cfg(config.value_or(InputSelectConfig{})) {
    // Holds a value even before the user answers, so it means something only after the dialog was
    // accepted.
    choice = cfg.default_value;
    setWindowTitle(cfg.title);
    _set_modal_flags(this);
    setMinimumWidth(520);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_wrap_label(cfg.message, false, 11));
    layout->addSpacing(8);

    group = new QButtonGroup(this);
    for (const auto& [value, label] : cfg.options) {
        auto* radio = new QRadioButton(label);
        group->addButton(radio);
        radios.append(radio);
        layout->addWidget(radio);
        // The group is exclusive, so if two options share the default value the later one ends up
        // checked. If none matches, nothing starts checked and accept() falls back to the first
        // option.
        if (value == cfg.default_value) radio->setChecked(true);
    }
    layout->addStretch(1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    auto* btn_continue = new QPushButton(QStringLiteral("Continue"));
    buttons->addButton(btn_continue, QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Connected to the button's own click and not to the box's accepted signal; connecting both
    // would run accept() twice for one click.
    connect(btn_continue, &QPushButton::clicked, this, &InputSelectDialog::accept);
    layout->addWidget(buttons);

    // Kept in the same order as radios, because accept() uses a position in one list to read the
    // other.
    for (const auto& option : cfg.options) _value_by_index.append(option.first);
}

void InputSelectDialog::accept() {
    // Guards the at(index) below, which needs at least one entry.
    if (_value_by_index.isEmpty()) {
        reject();
        return;
    }
    // With the default options and the third button checked, the loop stops at index 2 and choice
    // becomes "select_folder".
    qsizetype index = 0;
    for (qsizetype i = 0; i < radios.size(); ++i) {
        if (radios.at(i)->isChecked()) {
            index = i;
            break;
        }
    }
    choice = _value_by_index.at(index);
    QDialog::accept();
}

void show_input_select_modal(QWidget* parent, const std::optional<InputSelectConfig>& config,
                             const std::function<void(const QString&)>& on_choice) {
    InputSelectDialog dlg(parent, config);
    dlg.adjustSize();
    _center_on_parent(&dlg, parent);
    const int result = dlg.exec();
    // After a cancel dlg.choice still holds the default value, so the result has to be tested
    // before reporting it.
    if (result == QDialog::Accepted && on_choice) on_choice(dlg.choice);
}

// ---- progress ----

ProgressDialog::ProgressDialog(QWidget* parent, const QString& title, const QString& initial) : QDialog(parent) {
    setWindowTitle(title);
    _set_modal_flags(this);
    setMinimumWidth(520);

    auto* layout = new QVBoxLayout(this);
    lbl = _wrap_label(initial, false, 11);
    layout->addWidget(lbl);

    pb = new QProgressBar();
    pb->setRange(0, 100);
    pb->setValue(0);
    layout->addWidget(pb);

    auto* row = new QHBoxLayout();
    row->addItem(new QSpacerItem(10, 10));
    row->addStretch(1);
    btn_cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(btn_cancel, &QPushButton::clicked, this, &ProgressDialog::_on_cancel);
    row->addWidget(btn_cancel);
    layout->addLayout(row);

    // Changing window flags hides a window that is already visible, so this belongs here, before
    // the first show.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
}

void ProgressDialog::set_status(const QString& text) {
    lbl->setText(text);
    QApplication::processEvents();
}

void ProgressDialog::set_progress(double pct) {
    // Upper bound first: NaN fails every comparison and so ends at 100.
    const double value = std::max(0.0, std::min(100.0, pct));
    // The clamp also keeps the cast defined, as a double outside int's range has no valid
    // conversion. 99.9 shows as 99, so the bar is full only from 100 upwards.
    pb->setValue(static_cast<int>(value));
    QApplication::processEvents();
}

void ProgressDialog::set_progress(const QVariant& pct) {
    bool ok = false;
    // Text that reads as a number counts too: "42.5" sets the bar to 42, while "abc" stops at the
    // check below.
    const double value = pct.toDouble(&ok);
    if (!ok) return;
    set_progress(value);
}

void ProgressDialog::close_dialog() {
    // 0 equals QDialog::Rejected, so the result cannot tell a finished job from a cancelled one;
    // cancelled() does.
    done(0);
}

void ProgressDialog::_on_cancel() {
    // Raised before set_status, which processes events: a slot that runs in there already sees the
    // cancel.
    _cancelled = true;
    set_status(QStringLiteral("Cancelling\u2026"));
}

// ---- about ----

void show_about_modal(QWidget* parent, const QString& app_name, const QString& version, const QStringList& lines) {
    QDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("About \u2014 ") + app_name);
    _set_modal_flags(&dlg);
    dlg.setMinimumWidth(520);

    auto* layout = new QVBoxLayout(&dlg);
    layout->addWidget(_wrap_label(app_name, true, 14));
    layout->addWidget(_wrap_label(QStringLiteral("Version: ") + version, false, 11));
    layout->addSpacing(8);
    QStringList bulleted;
    // All lines share one label: "A" and "B" become two bulleted rows, and an empty list gives an
    // empty label.
    for (const QString& line : lines) bulleted.append(QStringLiteral("\u2022 ") + line);
    layout->addWidget(_wrap_label(bulleted.join(QLatin1Char('\n')), false, 11));
    layout->addStretch(1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    layout->addWidget(buttons);

    dlg.adjustSize();
    _center_on_parent(&dlg, parent);
    dlg.exec();
}

}  // namespace modals
