#pragma once
// The image manager's Feature Reference window: a teal header with the
// product name and the feature and category counts, then a scrolling grid of
// category cards (two per row) and a card of keyboard shortcuts. The content
// is the two fixed tables below; the window reads nothing else, binds no keys
// and builds its content once. Top-level (no parent) and modeless; closing
// it only hides it. Interface thread only.
#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QSize>
#include <QString>

class QFrame;
class QWidget;

namespace feature_reference {

extern const char* const C_BG;
extern const char* const C_CARD;
extern const char* const C_HEADER_BG;
extern const char* const C_HEADER_FG;
extern const char* const C_SECTION;
extern const char* const C_CHECK;
extern const char* const C_FEAT;
extern const char* const C_DESC;
extern const char* const C_DIVIDER;
extern const char* const C_KEY_BG;
extern const char* const C_KEY_FG;
extern const char* const C_VAL_FG;

using Row = QPair<QString, QString>;                  // (feature, description)
using Section = QPair<QString, QList<Row>>;           // (category title, rows)

// The 14 categories in display order, and the 17 (keys, action) pairs.
QList<Section> SECTIONS();
QList<Row> SHORTCUTS();

// The window's size on a screen whose available area is `available`:
// 860 x 820, less where the screen is smaller (the content scrolls).
inline constexpr int FRAME_ALLOWANCE = 40;
QSize window_size_for(const QSize& available);

// "✔  <features> features across <categories> categories".
QString stats_text(const QList<Section>& sections);

// The stand-alone entry: shows the window over the running application (or a
// new one made from the arguments), runs the event loop and returns its exit
// code. Nothing in the program calls it.
int feature_reference_main(int argc, char** argv);

}  // namespace feature_reference

class FeatureReferenceWindow : public QMainWindow {
    Q_OBJECT
public:
    FeatureReferenceWindow();
    // The same window over other categories (for tests of the grid).
    explicit FeatureReferenceWindow(const QList<feature_reference::Section>& sections);

private:
    void _build(const QList<feature_reference::Section>& sections);
    static QFrame* _hline();
    static QWidget* _make_header(const QList<feature_reference::Section>& sections);
    static QWidget* _make_section(const QString& title, const QList<feature_reference::Row>& items);
    static QWidget* _make_shortcuts();
};
