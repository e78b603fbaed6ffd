/*
 * Builds the Feature Reference window from tables of titles and text. Both constructors go through
 * _build(), which stacks a fixed header above a scroll area, pairs the categories into rows and
 * puts the shortcuts card last. Section and shortcut cards share one frame made by card(), and
 * their text goes through label(), which fixes the font, style and plain-text format. Widgets are
 * created without a parent and get one when they are added to a layout or set on their container,
 * so each must be placed somewhere to be freed.
 */
#include "app/imagemgr/help/morel_feature_reference.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace feature_reference {

// Constants at namespace scope are normally private to their source file. The extern declarations
// in the included header are what make these visible elsewhere.
const char* const C_BG = "#f7f8fa";
const char* const C_CARD = "#ffffff";
const char* const C_HEADER_BG = "#00838f";
const char* const C_HEADER_FG = "#ffffff";
const char* const C_SECTION = "#005f6b";
const char* const C_CHECK = "#1aaa55";
const char* const C_FEAT = "#111111";
const char* const C_DESC = "#555555";
const char* const C_DIVIDER = "#e0e4e8";
const char* const C_KEY_BG = "#eef1f5";
const char* const C_KEY_FG = "#333333";
const char* const C_VAL_FG = "#444444";

// Counts rows, not categories with rows: two sections of 3 and 4 rows give "7 features across 2
// categories". An empty section adds nothing to the first number but still counts in the second.
QString stats_text(const QList<Section>& sections) {
    qsizetype features = 0;
    for (const Section& s : sections) features += s.second.size();
    return QStringLiteral("\u2714  ") + QString::number(features) + QStringLiteral(" features across ") +
           QString::number(sections.size()) + QStringLiteral(" categories");
}

int feature_reference_main(int argc, char** argv) {
    // Stays null when an application already exists. It is declared before the window so that it
    // is destroyed after it, as widgets must not outlive the application object.
    std::unique_ptr<QApplication> own;
    if (!QApplication::instance()) own = std::make_unique<QApplication>(argc, argv);
    FeatureReferenceWindow window;
    window.show();
    return QApplication::exec();
}

}  // namespace feature_reference

using namespace feature_reference;

namespace {

// Joins one style rule around a palette colour; the caller supplies the property name, the colon
// and the closing semicolon.
QString css(const char* before, const char* colour, const char* after) {
    return QString::fromUtf8(before) + QString::fromUtf8(colour) + QString::fromUtf8(after);
}

QFont make_font(const char* family, int points, bool bold = false) {
    QFont f(QString::fromUtf8(family), points);
    if (bold) f.setBold(true);
    return f;
}

// The label has no parent yet; the layout it is added to passes it to that layout's widget.
QLabel* label(const QString& text, const QFont& f, const QString& style) {
    auto* l = new QLabel(text);
    l->setFont(f);
    l->setStyleSheet(style);
    // Display text only: never read as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// A white rounded card with its title, the divider and the gap under it.
QWidget* card(const QString& title, QVBoxLayout** layout_out, QFrame* divider) {
    auto* w = new QWidget;
    // The name is matched by the QWidget#card selector below, which keeps the border and rounding
    // on the card itself and off the widgets inside it.
    w->setObjectName(QStringLiteral("card"));
    w->setStyleSheet(css("QWidget#card { background: ", C_CARD, "; border-radius: 8px; border: 1px solid ") +
                     QString::fromUtf8(C_DIVIDER) + QStringLiteral("; }"));
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(0);
    layout->addWidget(label(title, make_font("Segoe UI", 11, true), css("color: ", C_SECTION, "; padding-bottom: 10px;")));
    // The caller creates the divider, because _hline() is a private member this free function
    // cannot reach. The card takes ownership of it here.
    layout->addWidget(divider);
    layout->addSpacing(8);
    *layout_out = layout;
    // The layout goes back through layout_out so that the caller can append rows under the
    // heading.
    return w;
}

}  // namespace

// Each dimension is limited on its own. An available area of 1366 x 768 gives 860 x 728, since 768
// - 40 is below 820; 1920 x 1080 gives the full 860 x 820.
QSize feature_reference::window_size_for(const QSize& available) {
    // Room for the title bar: the window's frame is outside its size.
    return QSize(860, 820).boundedTo(available - QSize(0, FRAME_ALLOWANCE));
}

FeatureReferenceWindow::FeatureReferenceWindow() : QMainWindow(nullptr) {
    _build(SECTIONS());
}

FeatureReferenceWindow::FeatureReferenceWindow(const QList<Section>& sections) : QMainWindow(nullptr) {
    _build(sections);
}

void FeatureReferenceWindow::_build(const QList<Section>& sections) {
    setWindowTitle(QStringLiteral("Morel Image Manager \u2014 Feature Reference"));
    // Used as it stands when no screen is reported.
    QSize size(860, 820);
    if (const QScreen* s = screen()) size = feature_reference::window_size_for(s->availableGeometry().size());
    resize(size);

    auto* root = new QWidget;
    root->setStyleSheet(css("background: ", C_BG, ";"));
    auto* root_layout = new QVBoxLayout(root);
    root_layout->setContentsMargins(0, 0, 0, 0);
    root_layout->setSpacing(0);
    root_layout->addWidget(_make_header(sections));

    auto* scroll = new QScrollArea;
    // The body follows the width of the viewport, which lets the labels wrap. This matters because
    // the horizontal scroll bar is switched off, so wider content could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(css("background: ", C_BG, ";"));

    auto* body = new QWidget;
    body->setStyleSheet(css("background: ", C_BG, ";"));
    auto* body_layout = new QVBoxLayout(body);
    body_layout->setContentsMargins(28, 24, 28, 32);
    body_layout->setSpacing(16);

    constexpr int col_count = 2;
    QList<QList<Section>> rows;
    QList<Section> current;
    // Splits the categories into rows in their given order: five sections become rows of 2, 2 and
    // 1. The last, short row is added after the loop, and an empty list gives no rows at all.
    for (const Section& s : sections) {
        current.append(s);
        if (current.size() == col_count) {
            rows.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty()) rows.append(current);

    for (const QList<Section>& row : rows) {
        auto* row_layout = new QHBoxLayout;
        row_layout->setSpacing(16);
        for (const Section& s : row) {
            QWidget* c = _make_section(s.first, s.second);
            c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            // Equal stretch shares the row's width evenly between the cards; the spacer below uses
            // the same factor and policy to hold its place.
            row_layout->addWidget(c, 1);
        }
        // A lone card keeps half the width.
        for (qsizetype i = row.size(); i < col_count; ++i) {
            auto* spacer = new QWidget;
            spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            row_layout->addWidget(spacer, 1);
        }
        body_layout->addLayout(row_layout);
    }
    body_layout->addWidget(_make_shortcuts());

    // Set only after the body has its layout and contents, since a scroll area needs the layout in
    // place to size the widget properly.
    scroll->setWidget(body);
    root_layout->addWidget(scroll, 1);
    // The window takes ownership of the root, and with it the whole tree built above.
    setCentralWidget(root);
}

QFrame* FeatureReferenceWindow::_hline() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // A plain frame draws its line in the foreground colour, so the rule sets "color" rather than
    // a background.
    line->setStyleSheet(css("color: ", C_DIVIDER, ";"));
    line->setFixedHeight(1);
    return line;
}

QWidget* FeatureReferenceWindow::_make_header(const QList<Section>& sections) {
    auto* header = new QWidget;
    header->setStyleSheet(css("background: ", C_HEADER_BG, ";"));
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(36, 24, 36, 24);
    layout->setSpacing(4);
    layout->addWidget(label(QStringLiteral("Morel Image Tool \u2014 Image Manager"), make_font("Segoe UI", 22, true),
                            css("color: ", C_HEADER_FG, "; background: transparent;")));
    layout->addWidget(label(QStringLiteral("Feature Reference  \u00b7  All features verified against source code"),
                            make_font("Segoe UI", 10),
                            QStringLiteral("color: rgba(255,255,255,0.75); background: transparent;")));
    layout->addSpacing(6);
    // The counts come from the same list that fills the grid, so the header stays in step with the
    // cards shown.
    layout->addWidget(label(stats_text(sections), make_font("Segoe UI", 10, true),
                            QStringLiteral("color: rgba(255,255,255,0.9); background: transparent;")));
    return header;
}

// Each item becomes a row with a tick on the left and a column of text on the right. With no items
// the card shows just its title and divider.
QWidget* FeatureReferenceWindow::_make_section(const QString& title, const QList<Row>& items) {
    QVBoxLayout* layout = nullptr;
    QWidget* w = card(title, &layout, _hline());
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        QLabel* check = label(QStringLiteral("\u2714"), make_font("Segoe UI", 12, true), css("color: ", C_CHECK, ";"));
        // A fixed width lines up the text of all rows, and the top alignment keeps the tick beside
        // the first line when the text wraps.
        check->setFixedWidth(20);
        check->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        auto* text = new QVBoxLayout;
        text->setContentsMargins(0, 0, 0, 0);
        text->setSpacing(1);
        QLabel* feat = label(items[i].first, make_font("Segoe UI", 10, true), css("color: ", C_FEAT, ";"));
        feat->setWordWrap(true);
        text->addWidget(feat);
        // Without a description no label is added, so the row takes no space for a blank second
        // line.
        if (!items[i].second.isEmpty()) {
            QLabel* desc = label(items[i].second, make_font("Segoe UI", 9), css("color: ", C_DESC, ";"));
            desc->setWordWrap(true);
            text->addWidget(desc);
        }
        row->addWidget(check, 0);
        row->addLayout(text, 1);
        layout->addLayout(row);
        // Gaps go between rows only, leaving the card's bottom margin unchanged: three items get
        // two gaps.
        if (i != items.size() - 1) layout->addSpacing(8);
    }
    return w;
}

// Follows the row pattern of _make_section(), but takes its content from SHORTCUTS() rather than
// from a parameter, so the card is the same whichever sections the window was given.
QWidget* FeatureReferenceWindow::_make_shortcuts() {
    QVBoxLayout* layout = nullptr;
    QWidget* w = card(QStringLiteral("Keyboard Shortcuts"), &layout, _hline());
    const QList<Row> shortcuts = SHORTCUTS();
    for (qsizetype i = 0; i < shortcuts.size(); ++i) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(16);
        QLabel* chip = label(shortcuts[i].first, make_font("Consolas", 9, true),
                             css("color: ", C_KEY_FG, "; background: ") + QString::fromUtf8(C_KEY_BG) +
                                 QStringLiteral("; border-radius: 4px; padding: 2px 8px;"));
        // The fixed width makes the actions start in one column. The chip does not wrap, so longer
        // key text needs a larger value here.
        chip->setFixedWidth(160);
        chip->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
        QLabel* action = label(shortcuts[i].second, make_font("Segoe UI", 10), css("color: ", C_VAL_FG, ";"));
        row->addWidget(chip, 0);
        // The action takes all the width the chip leaves.
        row->addWidget(action, 1);
        layout->addLayout(row);
        if (i != shortcuts.size() - 1) layout->addSpacing(6);
    }
    return w;
}
