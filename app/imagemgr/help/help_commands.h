#pragma once
// The image manager's help: its help dialog, its topic router and the
// operations behind the Help menu. One object per image manager window,
// a child of it; the window is the parent of every dialog and box shown
// here (all through the desktop seam, except the help dialog itself).
//
// The window forwards its Help menu operations of the same names here. The
// Feature Reference window is top-level but belongs to this object: a new
// one replaces (and destroys) the previous one, and it closes when the
// image manager window closes and is destroyed with it, so it never keeps
// the image manager process alive on its own. Interface thread only.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class FeatureReferenceWindow;
class QWidget;

class HelpCommands : public QObject {
    Q_OBJECT
public:
    explicit HelpCommands(QWidget* window);
    ~HelpCommands() override;

    // overview, view_edit, open_logs, report_problem, check_updates (exact);
    // any other key shows the box "Help topic not found: <key>".
    void show_help_topic(const QString& key);

    // Underscores become blanks; each run of letters gets an upper-case first
    // letter and lower-case others ("view_edit" -> "View Edit").
    static QString title_for_key(const QString& key);
    // The page of an image manager help key; empty for a key outside the table.
    static QString page_for_key(const QString& key);

    // The Help menu, in menu order.
    Q_INVOKABLE void action_help_overview();
    Q_INVOKABLE void action_help_view_edit();
    Q_INVOKABLE void action_help_feature_reference();
    Q_INVOKABLE void action_help_report_problem();
    Q_INVOKABLE void action_help_check_updates();
    Q_INVOKABLE void action_help_open_logs_folder();

    // Operations nothing calls: each passes a key outside the table.
    Q_INVOKABLE void action_help_quickstart();
    Q_INVOKABLE void action_help_shortcuts();
    Q_INVOKABLE void action_help_user_manual();
    Q_INVOKABLE void action_help_troubleshoot();
    Q_INVOKABLE void action_help_about();
    Q_INVOKABLE void action_help_batch_resize();

    // The latest Feature Reference window (null before the first).
    FeatureReferenceWindow* feature_reference_window() const { return _feature_ref_win.get(); }

    // Where Open Logs Folder looks, in order: the per-user logs folder where
    // the day's logs are written, then "logs" and "app/logs" in the program
    // folder.
    QStringList log_folder_candidates() const;
    // The folder of the running executable (links resolved). Tests replace it.
    std::function<QString()> program_dir;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows `text` (HTML) in a modal dialog titled `title`, 760 x 560, with
    // selectable read-only text (links never act) and a Close button.
    void _show_help_text(const QString& title, const QString& text);
    void _open_web_page(const QString& path);

    QPointer<QWidget> _window;
    std::unique_ptr<FeatureReferenceWindow> _feature_ref_win;
};
