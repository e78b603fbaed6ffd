#pragma once
// Stand-in for the photo viewer until its own module lands: an image list with
// a current index, a label showing the current image, and a minimal edit
// session (the image loaded and the file it came from) so that rotate-and-save
// works. Interface thread only.
#include <QImage>
#include <QString>
#include <QTimer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

// The image the viewer works on and the file it came from; `dirty` while
// there are unsaved edits (the stand-in makes none).
struct ViewerEditSession {
    QImage image;
    QString path;
    bool dirty = false;
};

class PhotoViewer : public QWidget {
    Q_OBJECT
public:
    explicit PhotoViewer(QWidget* parent = nullptr);

    // Shows `paths` from `index` (clamped into the list; -1 for an empty list).
    void set_paths(const QStringList& paths, int index = 0);
    void open_images(const QStringList& paths, int index) { set_paths(paths, index); }
    // The shown image's path; empty when there is none.
    QString get_current_path() const { return current_path(); }

    void slideshow_play();
    void slideshow_pause();
    void _slideshow_toggle();
    bool slideshow_active() const { return _slideshow_active; }
    // The list becomes that one file; it is loaded into the edit session when
    // it can be read, else the session keeps the image it held.
    void open_single(const QString& path);
    // Turns the session's image a quarter counter-clockwise (clockwise), keeps
    // the file's first state once in ".morel_originals" beside it and saves
    // over the file. Does nothing with no image loaded; failures go to
    // standard error (the real viewer reports them).
    void rotate_left_and_save();
    void rotate_right_and_save();

    // The file whose image the edit session holds; empty when none.
    QString session_path() const { return edit_session.path; }
    QString current_path() const;

    QStringList paths;
    int index = -1;
    ViewerEditSession edit_session;
    QPushButton* btn_back = nullptr;
    QPushButton* btn_slideshow = nullptr;

Q_SIGNALS:
    void backRequested();

private:
    void _show_current();
    void _rotate_and_save(int degrees);

    QLabel* _label = nullptr;
    QTimer _slideshow_timer;
    bool _slideshow_active = false;
};
