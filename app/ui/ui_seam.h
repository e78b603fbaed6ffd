#pragma once
#include <QColor>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QWidget;

namespace ui_seam {

// A message box with buttons of its own: each a text and a role, in order, an
// optional icon, an optional default button and an optional check box.
struct BoxButton {
    QString text;
    QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
};
struct CustomBox {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;  // plain text
    QString informative;  // plain text below it; empty: none
    QString details;      // plain text behind a "Show Details..." button; empty: none
    QList<BoxButton> buttons;
    int default_index = -1;  // -1: none
    QString check_text;      // empty: no check box
    bool checked = false;    // the check box's starting state
};
struct CustomBoxAnswer {
    int button = -1;  // index into `buttons`; -1 when the box was closed without one
    bool checked = false;
};

// Everything that would block on the user or hand work to the desktop goes
// through this interface: message boxes, file and folder choosers, input
// dialogs, opening URLs and files, revealing a file. Windows call `ui()`;
// tests install a RecordingUiSeam so they never wait on a modal dialog.
class UiSeam {
public:
    virtual ~UiSeam() = default;

    // A message box with plain-text content. Returns the button pressed
    // (the escape button when the box is closed).
    virtual QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon,
                                                const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton default_button = QMessageBox::NoButton) = 0;

    // Empty result when the user cancels.
    virtual QString existing_directory(QWidget* parent, const QString& caption, const QString& dir) = 0;
    virtual QString open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter) = 0;
    virtual QStringList open_file_names(QWidget* parent, const QString& caption, const QString& dir,
                                        const QString& filter) = 0;
    virtual QString save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter, QString* selected_filter = nullptr) = 0;

    // `ok` is false when the user cancels.
    virtual QString get_item(QWidget* parent, const QString& title, const QString& label,
                             const QStringList& items, int current, bool editable, bool* ok) = 0;
    virtual QString get_text(QWidget* parent, const QString& title, const QString& label,
                             const QString& text, bool* ok) = 0;

    // Opens a URL (web page or mail link) or a local file with its default program.
    virtual bool open_url(const QUrl& url) = 0;
    // Shows the file in the desktop's file manager (its folder where the file
    // manager cannot select a file). Returns at once, never waiting on the
    // desktop; `done` runs later on this thread with whether it was shown.
    virtual void reveal_in_file_manager(const QString& path, std::function<void(bool shown)> done) = 0;

    // A colour chooser without an alpha channel; an invalid colour when the
    // user cancels. A box with fixed rich text of the program's own (never
    // outside text). Neither is pure: seams that predate them answer as a
    // user who cancels.
    virtual QColor color(QWidget* parent, const QColor& initial, const QString& title);
    virtual void rich_text_box(QWidget* parent, const QString& title, const QString& rich_text);
    // The custom box; seams that predate it answer as a user who presses
    // Escape (the first button with the reject role, the check box as given).
    virtual CustomBoxAnswer custom_box(QWidget* parent, const CustomBox& box);

    // Convenience wrappers over message().
    void information(QWidget* parent, const QString& title, const QString& text);
    void warning(QWidget* parent, const QString& title, const QString& text);
    void critical(QWidget* parent, const QString& title, const QString& text);
    QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::StandardButton default_button = QMessageBox::NoButton);
};

// The real dialogs and desktop services.
class DesktopUiSeam : public UiSeam {
public:
    QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton default_button) override;
    QString existing_directory(QWidget* parent, const QString& caption, const QString& dir) override;
    QString open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter) override;
    QStringList open_file_names(QWidget* parent, const QString& caption, const QString& dir,
                                const QString& filter) override;
    QString save_file_name(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                           QString* selected_filter) override;
    QString get_item(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                     int current, bool editable, bool* ok) override;
    QString get_text(QWidget* parent, const QString& title, const QString& label, const QString& text,
                     bool* ok) override;
    bool open_url(const QUrl& url) override;
    void reveal_in_file_manager(const QString& path, std::function<void(bool shown)> done) override;
    QColor color(QWidget* parent, const QColor& initial, const QString& title) override;
    void rich_text_box(QWidget* parent, const QString& title, const QString& rich_text) override;
    CustomBoxAnswer custom_box(QWidget* parent, const CustomBox& box) override;
};

// Records every call and answers from queues filled by the test. With an
// empty queue it answers as a user who cancels: the escape/default button,
// an empty path, `ok` false.
class RecordingUiSeam : public UiSeam {
public:
    struct Call {
        QString kind;       // "message", "existing_directory", "open_url", ...
        QStringList args;   // title/caption first, then text, dir, filter, url, path
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButton default_button = QMessageBox::NoButton;  // of message()
        CustomBox box{};                                                   // of custom_box()
    };

    QList<Call> calls;
    QList<QMessageBox::StandardButton> buttons;
    QStringList paths;              // answers of the single-path choosers
    QList<QStringList> path_lists;  // answers of open_file_names
    QStringList texts;              // answers of get_item / get_text (accepted)
    QList<QColor> colors;           // answers of color (accepted)
    QList<CustomBoxAnswer> box_answers;  // answers of custom_box
    bool desktop_answer = true;          // of open_url and reveal_in_file_manager
    // When set, reveal_in_file_manager keeps its `done` here instead of
    // answering at once, so a test can answer late (answer_reveal).
    bool hold_reveals = false;
    QList<std::function<void(bool)>> held_reveals;
    // Answers the oldest held reveal_in_file_manager.
    void answer_reveal(bool shown);

    // Forgets the recorded calls and every queued answer.
    void reset();
    int count(const QString& kind) const;
    const Call* last(const QString& kind) const;

    QMessageBox::StandardButton message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton default_button) override;
    QString existing_directory(QWidget* parent, const QString& caption, const QString& dir) override;
    QString open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                           const QString& filter) override;
    QStringList open_file_names(QWidget* parent, const QString& caption, const QString& dir,
                                const QString& filter) override;
    QString save_file_name(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                           QString* selected_filter) override;
    QString get_item(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                     int current, bool editable, bool* ok) override;
    QString get_text(QWidget* parent, const QString& title, const QString& label, const QString& text,
                     bool* ok) override;
    bool open_url(const QUrl& url) override;
    void reveal_in_file_manager(const QString& path, std::function<void(bool shown)> done) override;
    QColor color(QWidget* parent, const QColor& initial, const QString& title) override;
    void rich_text_box(QWidget* parent, const QString& title, const QString& rich_text) override;
    CustomBoxAnswer custom_box(QWidget* parent, const CustomBox& box) override;
};

// Readies a message box for a small screen before it is shown: wide enough
// that the window's title bar shows the whole title (with room for the
// title bar's icon and buttons), and, when its text would run below the
// screen, the text's head with a line that points to "Show Details...",
// where the whole text stands (before any details the box had).
void fit_message_box(QMessageBox& box);
// The width `fit_message_box` keeps for a title: its width in a title bar's
// font and the room of the bar's icon and buttons.
int title_bar_width(const QString& title, const QFont& font);

// The seam in use: the desktop one unless a test installed another.
UiSeam& ui();
// Installs `seam` (not owned; nullptr restores the desktop seam).
void set_ui(UiSeam* seam);

// Installs a seam for the lifetime of this object, then restores the previous one.
class ScopedUiSeam {
public:
    explicit ScopedUiSeam(UiSeam* seam);
    ~ScopedUiSeam();
    ScopedUiSeam(const ScopedUiSeam&) = delete;
    ScopedUiSeam& operator=(const ScopedUiSeam&) = delete;

private:
    UiSeam* _previous;
};

// True for the web addresses the program may hand to the browser: http and https only.
bool is_web_url(const QUrl& url);

}  // namespace ui_seam
