/*
 * Routes message boxes, file and input dialogs, the colour picker and desktop requests through one
 * replaceable object, which callers get from ui(). The desktop implementation opens real Qt
 * dialogs and first fits its message boxes to the screen. The recording one opens nothing: it logs
 * each call and answers from queues filled beforehand, or much as a dismissed dialog would when a
 * queue is empty. set_ui and ScopedUiSeam choose the object through one global pointer that has no
 * locking.
 */
#include "app/ui/ui_seam.h"

#include "app/ui/session_bus.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QScreen>
#include <QSpacerItem>
#include <QPushButton>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>

namespace ui_seam {

namespace {

// Not owned: null selects the desktop implementation, and whoever installs an object must keep it
// alive while it is installed.
UiSeam* g_installed = nullptr;

// Chooses the answer to a message when none is queued. Refusing buttons are tried first, in the
// order listed, so Yes|No|Cancel gives Cancel, and Yes|No gives No even if Yes is the default.
QMessageBox::StandardButton cancel_answer(QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton default_button) {
    for (auto b : {QMessageBox::Cancel, QMessageBox::No, QMessageBox::Close, QMessageBox::Abort}) {
        if (buttons.testFlag(b)) return b;
    }
    if (default_button != QMessageBox::NoButton) return default_button;
    return buttons.testFlag(QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::NoButton;
}

}  // namespace

// What Escape gives: the first button with the reject role, if any.
static CustomBoxAnswer escape_answer(const CustomBox& box) {
    // Without a reject button, the answer keeps the button value it is constructed with.
    CustomBoxAnswer answer;
    answer.checked = box.checked;
    for (int i = 0; i < box.buttons.size(); ++i)
        if (box.buttons[i].role == QMessageBox::RejectRole) {
            answer.button = i;
            break;
        }
    return answer;
}

// Shows nothing and answers as if dismissed, for implementations that do not override it.
CustomBoxAnswer UiSeam::custom_box(QWidget*, const CustomBox& box) { return escape_answer(box); }

// ---- convenience wrappers ----

void UiSeam::information(QWidget* parent, const QString& title, const QString& text) {
    // Goes through the virtual message(), so an implementation overrides one method to cover all
    // four wrappers.
    message(parent, QMessageBox::Information, title, text);
}

void UiSeam::warning(QWidget* parent, const QString& title, const QString& text) {
    message(parent, QMessageBox::Warning, title, text);
}

void UiSeam::critical(QWidget* parent, const QString& title, const QString& text) {
    message(parent, QMessageBox::Critical, title, text);
}

QMessageBox::StandardButton UiSeam::question(QWidget* parent, const QString& title, const QString& text,
                                             QMessageBox::StandardButtons buttons,
                                             QMessageBox::StandardButton default_button) {
    return message(parent, QMessageBox::Question, title, text, buttons, default_button);
}

// ---- fitting a box to the screen ----

namespace {

// Window managers draw titles bold and somewhat larger than the text of the
// window; icon, three buttons and padding take about this much beside it.
constexpr int kTitleBarRoom = 130;
// A message box's icon, margins, button row and frame take about this much
// height beside its text.
constexpr int kBoxChromeHeight = 200;

}  // namespace

// Estimates the window width that shows the whole title. A 10 pt font is measured bold at 11.5 pt,
// and a title 200 pixels wide in it gives 200 + 130 = 330.
int title_bar_width(const QString& title, const QFont& font) {
    QFont bold = font;
    bold.setBold(true);
    // A font is sized in points or in pixels, and the unset one reads as -1. Pixel sizes are
    // whole, hence the rounding: 13 becomes 14.95 and then 15.
    if (bold.pointSizeF() > 0) bold.setPointSizeF(bold.pointSizeF() * 1.15);
    else if (bold.pixelSize() > 0) bold.setPixelSize(int(bold.pixelSize() * 1.15 + 0.5));
    return QFontMetrics(bold).horizontalAdvance(title) + kTitleBarRoom;
}

// Widens the box for its title and shortens a text too tall for the screen, keeping the full text
// in the details. Call it after title, text, format and details are set and before exec(), because
// it reads them all and a later setText() would undo the cut.
void fit_message_box(QMessageBox& box) {
    const QScreen* screen = box.screen() ? box.screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // The widths QMessageBox keeps to: it wraps beyond the soft one and
    // never grows beyond the hard one.
    const int hard = available.width() <= 1024 ? available.width() : std::min(available.width() - 480, 1000);
    // On an area 1920 wide, hard is min(1440, 1000) = 1000 and soft is min(960, 500) = 500.
    const int soft = std::min(available.width() / 2, 500);
    const int title = std::min(title_bar_width(box.windowTitle(), box.font()), std::max(hard, 200));
    // The box sizes itself from its layout, so the width is asked for by a spacer of no height in
    // a new row across all columns. The layout takes ownership of it.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(title, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      std::max(1, grid->columnCount()));

    // The text's height at the width the box will take, in lines.
    const QString text = box.text();
    // Rich text stays whole, since a cut at a line break could separate opening and closing tags.
    if (box.textFormat() == Qt::RichText || text.isEmpty()) return;
    const QFontMetrics fm(box.font());
    // The text column is taken as 100 pixels narrower than the box: soft 500 and title 330 give
    // 400.
    const int wrap = std::max(200, std::max(soft, title) - 100);
    // With a height of 1040 and a line spacing of 20 this is (1040 - 200) / 20 = 42 lines. The
    // inner max avoids a division by zero.
    const int most_lines = std::max(4, (available.height() - kBoxChromeHeight) / std::max(1, fm.lineSpacing()));
    const QStringList lines = text.split(QLatin1Char('\n'));
    int rows = 0;
    qsizetype kept = 0;
    for (; kept < lines.size(); ++kept) {
        const int advance = fm.horizontalAdvance(lines[kept]);
        // Rounds up to wrapped rows: 900 pixels at a wrap of 400 need 3, and an empty line still
        // counts as 1.
        const int need = std::max(1, (advance + wrap - 1) / wrap);
        // One row is held back for the closing notice. If the first line alone is too tall, kept
        // stays 0 and only the notice is shown.
        if (rows + need > most_lines - 1) break;
        rows += need;
    }
    if (kept == lines.size()) return;
    const qsizetype rest = lines.size() - kept;
    // The notice counts source lines, not wrapped rows: 60 lines of which 41 are kept give 19
    // more.
    box.setText(lines.mid(0, kept).join(QLatin1Char('\n')) + QStringLiteral("\n\u2026 and ") +
                QString::number(rest) + QStringLiteral(" more line(s): see Show Details\u2026"));
    // Details the caller had set are kept, after the full text.
    const QString details = box.detailedText();
    box.setDetailedText(details.isEmpty() ? text : text + QStringLiteral("\n\n") + details);
}

// ---- desktop ----

QMessageBox::StandardButton DesktopUiSeam::message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                                   const QString& text, QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton default_button) {
    QMessageBox box(icon, title, text, buttons, parent);
    // Left to itself the box guesses the format, and text that looks like HTML would be rendered
    // as markup.
    box.setTextFormat(Qt::PlainText);
    if (default_button != QMessageBox::NoButton) box.setDefaultButton(default_button);
    fit_message_box(box);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

CustomBoxAnswer DesktopUiSeam::custom_box(QWidget* parent, const CustomBox& request) {
    QMessageBox box(parent);
    box.setIcon(request.icon);
    box.setWindowTitle(request.title);
    box.setTextFormat(Qt::PlainText);
    box.setText(request.text);
    if (!request.informative.isEmpty()) box.setInformativeText(request.informative);
    if (!request.details.isEmpty()) box.setDetailedText(request.details);
    QList<QAbstractButton*> made;
    // Buttons are kept in request order, so an index means the same in both lists.
    for (const BoxButton& b : request.buttons) made << box.addButton(b.text, b.role);
    // An index outside the list, such as -1, leaves the default button to Qt.
    if (request.default_index >= 0 && request.default_index < made.size())
        box.setDefaultButton(qobject_cast<QPushButton*>(made[request.default_index]));
    QCheckBox* check = nullptr;
    if (!request.check_text.isEmpty()) {
        check = new QCheckBox(request.check_text);
        check->setChecked(request.checked);
        // The box takes over the check box and deletes it with itself, so its state must be read
        // before this method returns.
        box.setCheckBox(check);
    }
    fit_message_box(box);
    box.exec();
    CustomBoxAnswer answer;
    // Gives -1 when the box closes without one of the requested buttons being clicked.
    answer.button = int(made.indexOf(box.clickedButton()));
    answer.checked = check ? check->isChecked() : request.checked;
    return answer;
}

// Like the file pickers below, this returns an empty result when the user cancels.
QString DesktopUiSeam::existing_directory(QWidget* parent, const QString& caption, const QString& dir) {
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

QString DesktopUiSeam::open_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList DesktopUiSeam::open_file_names(QWidget* parent, const QString& caption, const QString& dir,
                                           const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString DesktopUiSeam::save_file_name(QWidget* parent, const QString& caption, const QString& dir,
                                      const QString& filter, QString* selected_filter) {
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selected_filter);
}

QString DesktopUiSeam::get_item(QWidget* parent, const QString& title, const QString& label,
                                const QStringList& items, int current, bool editable, bool* ok) {
    return QInputDialog::getItem(parent, title, label, items, current, editable, ok);
}

QString DesktopUiSeam::get_text(QWidget* parent, const QString& title, const QString& label,
                                const QString& text, bool* ok) {
    // Only ok tells an accepted empty text from a cancel, as both return an empty string.
    return QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, ok);
}

bool DesktopUiSeam::open_url(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

// Reports the outcome through done, which may run before this method returns, as it does for a
// folder, or from the bus call's callback. Callers must cope with both.
void DesktopUiSeam::reveal_in_file_manager(const QString& path, std::function<void(bool shown)> done) {
    const QFileInfo info(path);
    const QString absolute = QDir::cleanPath(info.absoluteFilePath());
    // A path that does not exist is treated like a file, so its parent folder is opened.
    const QString folder = info.isDir() ? absolute : QFileInfo(absolute).absolutePath();
    // Captures by value, because the callback may run after the locals here are gone.
    auto open_folder = [folder, done] { done(QDesktopServices::openUrl(QUrl::fromLocalFile(folder))); };
    if (!info.isFile()) {
        open_folder();
        return;
    }
    // The freedesktop file-manager interface selects the file; without it, open
    // the folder. The URI travels as one typed argument, whatever it holds.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems expects a list of URIs followed by a startup id string, so both arguments are
    // sent. Full encoding turns a space in a file name into %20.
    call << QStringList{QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)} << QString();
    session_bus::call_session_bus(call, [done, open_folder](bool answered) {
        if (answered) done(true);
        else open_folder();
    });
}

// ---- recording fake ----

void RecordingUiSeam::reset() {
    // Held reveal callbacks are dropped here without being run.
    calls.clear();
    buttons.clear();
    paths.clear();
    path_lists.clear();
    texts.clear();
    colors.clear();
    box_answers.clear();
    desktop_answer = true;
    hold_reveals = false;
    held_reveals.clear();
}

int RecordingUiSeam::count(const QString& kind) const {
    int n = 0;
    for (const Call& c : calls) n += (c.kind == kind);
    return n;
}

// Searches from the newest call back and returns null if the kind was not seen. The pointer leads
// into calls, so a further recorded call or reset() may invalidate it.
const RecordingUiSeam::Call* RecordingUiSeam::last(const QString& kind) const {
    for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
        if (it->kind == kind) return &*it;
    }
    return nullptr;
}

QMessageBox::StandardButton RecordingUiSeam::message(QWidget*, QMessageBox::Icon icon, const QString& title,
                                                     const QString& text, QMessageBox::StandardButtons btns,
                                                     QMessageBox::StandardButton default_button) {
    calls.append({QStringLiteral("message"), {title, text}, icon, default_button, {}});
    // Queued answers are used oldest first and are not checked against the offered buttons.
    if (!buttons.isEmpty()) return buttons.takeFirst();
    return cancel_answer(btns, default_button);
}

QString RecordingUiSeam::existing_directory(QWidget*, const QString& caption, const QString& dir) {
    calls.append({QStringLiteral("existing_directory"), {caption, dir}});
    // One queue serves existing_directory, open_file_name and save_file_name, so paths must be
    // queued in the order the dialogs will be opened.
    return paths.isEmpty() ? QString() : paths.takeFirst();
}

QString RecordingUiSeam::open_file_name(QWidget*, const QString& caption, const QString& dir,
                                        const QString& filter) {
    calls.append({QStringLiteral("open_file_name"), {caption, dir, filter}});
    return paths.isEmpty() ? QString() : paths.takeFirst();
}

QStringList RecordingUiSeam::open_file_names(QWidget*, const QString& caption, const QString& dir,
                                             const QString& filter) {
    calls.append({QStringLiteral("open_file_names"), {caption, dir, filter}});
    return path_lists.isEmpty() ? QStringList() : path_lists.takeFirst();
}

QString RecordingUiSeam::save_file_name(QWidget*, const QString& caption, const QString& dir,
                                        const QString& filter, QString*) {
    calls.append({QStringLiteral("save_file_name"), {caption, dir, filter}});
    return paths.isEmpty() ? QString() : paths.takeFirst();
}

QString RecordingUiSeam::get_item(QWidget*, const QString& title, const QString& label,
                                  const QStringList& items, int current, bool, bool* ok) {
    calls.append({QStringLiteral("get_item"), QStringList{title, label} + items});
    // An empty queue counts as a cancel: ok becomes false, yet the current item is still returned.
    // get_text takes from the same queue.
    const bool accepted = !texts.isEmpty();
    if (ok) *ok = accepted;
    if (accepted) return texts.takeFirst();
    return (current >= 0 && current < items.size()) ? items.at(current) : QString();
}

QString RecordingUiSeam::get_text(QWidget*, const QString& title, const QString& label, const QString& text,
                                  bool* ok) {
    calls.append({QStringLiteral("get_text"), {title, label, text}});
    const bool accepted = !texts.isEmpty();
    if (ok) *ok = accepted;
    return accepted ? texts.takeFirst() : QString();
}

bool RecordingUiSeam::open_url(const QUrl& url) {
    calls.append({QStringLiteral("open_url"), {url.toString()}});
    return desktop_answer;
}

void RecordingUiSeam::reveal_in_file_manager(const QString& path, std::function<void(bool shown)> done) {
    calls.append({QStringLiteral("reveal_in_file_manager"), {path}});
    // Holding the callback until answer_reveal() imitates a late reply from the desktop; otherwise
    // done runs before this method returns.
    if (hold_reveals) held_reveals.append(std::move(done));
    else done(desktop_answer);
}

void RecordingUiSeam::answer_reveal(bool shown) {
    // Takes the oldest callback off the list before running it, so it may itself start another
    // reveal.
    if (!held_reveals.isEmpty()) held_reveals.takeFirst()(shown);
}

QColor RecordingUiSeam::color(QWidget*, const QColor& initial, const QString& title) {
    // The colour is logged as #rrggbb, so its alpha is not recorded.
    calls.append({QStringLiteral("color"), {title, initial.name()}});
    return colors.isEmpty() ? QColor() : colors.takeFirst();
}

void RecordingUiSeam::rich_text_box(QWidget*, const QString& title, const QString& rich_text) {
    calls.append({QStringLiteral("rich_text_box"), {title, rich_text}});
}

// An invalid colour is what a cancelled picker gives, so callers need no special case for an
// implementation without one.
QColor UiSeam::color(QWidget*, const QColor&, const QString&) {
    return {};
}

void UiSeam::rich_text_box(QWidget*, const QString&, const QString&) {}

QColor DesktopUiSeam::color(QWidget* parent, const QColor& initial, const QString& title) {
    return QColorDialog::getColor(initial, parent, title);
}

void DesktopUiSeam::rich_text_box(QWidget* parent, const QString& title, const QString& rich_text) {
    QMessageBox box(QMessageBox::Information, title, rich_text, QMessageBox::Ok, parent);
    // Must come before fit_message_box, which then leaves the text whole and only widens the box
    // for its title.
    box.setTextFormat(Qt::RichText);
    fit_message_box(box);
    box.exec();
}

// ---- installation ----

UiSeam& ui() {
    // Created on the first call, even if another object is installed, and kept until the program
    // ends.
    static DesktopUiSeam desktop;
    return g_installed ? *g_installed : desktop;
}

// Null goes back to the desktop implementation. The former object is not remembered, unlike with
// ScopedUiSeam.
void set_ui(UiSeam* seam) {
    g_installed = seam;
}

// Nested scopes must end innermost first, since each one restores the pointer it found.
ScopedUiSeam::ScopedUiSeam(UiSeam* seam) : _previous(g_installed) {
    g_installed = seam;
}

ScopedUiSeam::~ScopedUiSeam() {
    // This also undoes a set_ui() made within the scope.
    g_installed = _previous;
}

// Needs a host as well as the scheme, so a mailto link or an http URL with only a path gives
// false.
bool is_web_url(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

}  // namespace ui_seam

namespace ui_seam {

CustomBoxAnswer RecordingUiSeam::custom_box(QWidget*, const CustomBox& box) {
    QStringList args{box.title, box.text};
    for (const BoxButton& b : box.buttons) args << b.text;
    // The whole request is stored beside the captions, so roles, details and the check state can
    // be examined later.
    calls.append({QStringLiteral("custom_box"), args, box.icon, QMessageBox::NoButton, box});
    if (!box_answers.isEmpty()) return box_answers.takeFirst();
    return escape_answer(box);
}

}  // namespace ui_seam
