#pragma once
// Stand-in for the photo viewer until its own module lands: an image list with
// a current index, a label showing the current image, the edit session every
// shown image is loaded into, rotate-and-save and the slideshow. Interface
// thread only.
#include "app/imagemgr/edit_session.h"

#include <QImage>
#include <QString>
#include <QTimer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;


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
    // Turns the session's image a quarter counter-clockwise (clockwise) and
    // saves it over its file (after the session's one-time backup into
    // ".morel_originals"). Does nothing with no image loaded; failures go to
    // standard error (the real viewer reports them).
    void rotate_left_and_save();
    void rotate_right_and_save();

    // The file whose image the edit session holds; empty when none.
    QString session_path() const { return edit_session.path; }
    QString current_path() const;

    QStringList paths;
    int index = -1;
    EditSession edit_session;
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
