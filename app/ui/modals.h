#pragma once
// The program's small modal dialogs: the welcome dialog, the ready notice and
// message boxes, the input choice, the progress dialog and the about box,
// with the helpers that give them one modality, one label look and one
// placement. Interface thread only. Message boxes go through ui_seam::ui(),
// which shows their text as plain text.
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace modals {

// ---- shared helpers ----

// Makes `d` application-modal however it is shown.
void _set_modal_flags(QDialog* d);
// A new parentless word-wrapped label in the application's default font
// family at `size` points. Shown as plain text: callers pass paths and other
// outside text.
QLabel* _wrap_label(const QString& text, bool bold = false, int size = 11);
// Centres `dlg`'s frame on `parent`'s frame (Qt's integer rectangle centre).
// Without a parent the dialog is left where it is.
void _center_on_parent(QDialog* dlg, QWidget* parent);
// Leaves every push button of `dlg` (made so far) out of Enter: a tool dialog
// whose fields refresh on every keystroke has no button that Enter should
// press, and Qt would press the first one (a folder chooser).
void _no_enter_button(QDialog* dlg);

// ---- welcome dialog ----

struct WelcomeModalConfig {
    QString app_name = QStringLiteral("Morel Image Tool");
    QString title = QStringLiteral("Welcome");
    QString headline = QStringLiteral("Welcome to Morel Image Tool");
    QString body = QStringLiteral(
        "Step 1: Create a Project Folder (job folder) anywhere on your computer, then select it.\n\n"
        "Step 2: After you select it, the tool creates working folders (input, cropped, logs, etc.).\n\n"
        "Step 3: Add images into the input folder using Drag & Drop or Select Files\u2026 / Select Folder\u2026.\n\n"
        "Step 4: Check the options you want to run. i.e. Rename & Resize\u2026.\n\n"
        "Then click Process.");
    bool show_dont_show_again = true;
    QString dont_show_again_label = QStringLiteral("Don\u2019t show this again");
};

class WelcomeDialog : public QDialog {
    Q_OBJECT
public:
    explicit WelcomeDialog(QWidget* parent = nullptr, const std::optional<WelcomeModalConfig>& config = std::nullopt);

    // Reads the check box, then closes with Accepted. Escape and the title
    // bar's close button go through QDialog::reject and leave the flag false.
    void accept() override;

    WelcomeModalConfig cfg;
    bool dont_show_again = false;
    QCheckBox* chk = nullptr;  // absent when the record hides the box
};

// Shows the welcome dialog modally and returns when it is closed; then calls
// `on_close` (when given) with true only if it was closed with Get Started
// while the box was ticked.
void show_welcome_modal(QWidget* parent = nullptr, const std::optional<WelcomeModalConfig>& config = std::nullopt,
                        const std::function<void(bool)>& on_close = {});

// The user's "Don't show this again" is kept in the settings (show_welcome:
// false once the box was ticked and Get Started pressed). Missing (or not a
// boolean) shows the dialog.
bool welcome_wanted_at_start();
// Stores the choice when `dont_show_again` is true; false stores nothing.
void remember_welcome_choice(bool dont_show_again);
// What the launcher calls once at start: the welcome dialog with the default
// texts and no parent, unless the user asked not to see it again.
void show_welcome_at_start();

// ---- ready notice and message boxes ----

extern const QString READY_TEXT;
void show_ready_modal(QWidget* parent = nullptr);
// True exactly when the user answered Yes.
bool confirm(QWidget* parent, const QString& title, const QString& message);
void alert(QWidget* parent, const QString& title, const QString& message);
void error(QWidget* parent, const QString& title, const QString& message);

// ---- input choice ----

struct InputSelectConfig {
    QString title = QStringLiteral("Choose Input");
    QString message = QStringLiteral("How would you like to load images?");
    // (value, label) pairs; the value is reported, the label shown.
    QList<QPair<QString, QString>> options = {
        {QStringLiteral("dragdrop"), QStringLiteral("Drag & Drop")},
        {QStringLiteral("select_files"), QStringLiteral("Select Files\u2026")},
        {QStringLiteral("select_folder"), QStringLiteral("Select Folder\u2026")},
    };
    // The value whose radio button starts checked.
    QString default_value = QStringLiteral("dragdrop");
};

class InputSelectDialog : public QDialog {
    Q_OBJECT
public:
    explicit InputSelectDialog(QWidget* parent = nullptr,
                               const std::optional<InputSelectConfig>& config = std::nullopt);

    // Takes the value of the first checked radio button (the first option's
    // when none is checked) and closes with Accepted. With no options there
    // is nothing to report, so it closes as a cancel.
    void accept() override;

    InputSelectConfig cfg;
    QString choice;
    QButtonGroup* group = nullptr;
    QList<QRadioButton*> radios;

private:
    QStringList _value_by_index;
};

// Shows the input choice modally; on Continue calls `on_choice` (when given)
// with the chosen value. A cancel calls nothing.
void show_input_select_modal(QWidget* parent = nullptr, const std::optional<InputSelectConfig>& config = std::nullopt,
                             const std::function<void(const QString&)>& on_choice = {});

// ---- progress ----

// A modal status line, percentage bar and Cancel button for a long operation
// that runs on the interface thread. Cancel only raises `cancelled`, which the
// owner reads between its steps; closing is the owner's job (`close_dialog`).
// set_status and set_progress process pending events, so the dialog stays
// painted and Cancel stays responsive; slots may run inside these calls.
class ProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProgressDialog(QWidget* parent = nullptr, const QString& title = QStringLiteral("Working\u2026"),
                            const QString& initial = QStringLiteral("Starting\u2026"));

    bool cancelled() const { return _cancelled; }
    void set_status(const QString& text);
    // Clamped to 0..100 and truncated; NaN shows 100, -inf 0, +inf 100.
    void set_progress(double pct);
    // Same, for a value of unknown type: one that is not a number leaves the
    // bar as it was.
    void set_progress(const QVariant& pct);
    // Closes with result 0.
    void close_dialog();

    QLabel* lbl = nullptr;
    QProgressBar* pb = nullptr;
    QPushButton* btn_cancel = nullptr;

private Q_SLOTS:
    void _on_cancel();

private:
    bool _cancelled = false;
};

// ---- about ----

void show_about_modal(QWidget* parent = nullptr, const QString& app_name = QStringLiteral("Morel Image Tool"),
                      const QString& version = QStringLiteral("0.1"),
                      const QStringList& lines = {QStringLiteral("Batch resize, crop pad, background tools, export.")});

}  // namespace modals
