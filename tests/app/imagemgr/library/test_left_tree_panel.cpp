/*
 * Drives a folder-tree panel through its real Qt items, buttons and signals, and checks its
 * labels, lazy filling, rebuilds and No-Scan marks. One library is built on disk before the first
 * case and shared by those that use R(); cases that need links, deletions or odd names work in a
 * temporary directory of their own, since a change below R would alter what later cases see. A
 * case makes a fresh panel, gives it a root, then finds items by normalised path in tree_items.
 * Below the main folders an item exists only once its parent has been expanded, so deeper lookups
 * must follow the expansion. Signal spies are placed or cleared just before the step whose signals
 * count.
 */
#include "app/imagemgr/library/left_tree_panel.h"
#include "app/imagemgr/library/state.h"
#include "support/test_env.h"
#include "../menu_fixtures.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <sys/stat.h>

namespace {

// Relies on write_file to make the parent directories: "A/B/C/c.png" is written without a mkpath
// first. The content is a single "x", so these files count as media by name and not by a readable
// picture.
void touch(const QString& root, const QStringList& rels) {
    for (const QString& r : rels) testenv::write_file(root + "/" + r, "x");
}

// Here a failed QVERIFY marks the case as failed but by default returns only from this helper, so
// the calling case goes on with the directory absent.
void mkdirs(const QString& root, const QStringList& rels) {
    for (const QString& r : rels) QVERIFY(QDir(root).mkpath(r));
}

// The library used by most cases:
//   R/A/a.jpg, R/A/B/C/c.png   media directly and deeper
//   R/Deep/x/y.png             media only below a main folder
//   R/Dot/.hidden/v.mp4        media only in a dot folder
//   R/Empty/sub                no media at all
void make_library(const QString& root) {
    touch(root, {"A/a.jpg", "A/B/C/c.png", "Deep/x/y.png", "Dot/.hidden/v.mp4", "note.txt"});
    mkdirs(root, {"Empty/sub"});
}

// Labels come in tree order, so comparing this list checks the sorting and the absence of extra
// children as well as the texts. The item must not be null.
QStringList child_labels(const QTreeWidgetItem* item) {
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i) out.append(item->child(i)->text(0));
    return out;
}

}  // namespace

// Qt Test runs the private slots as cases; a slot whose name ends in _data supplies the rows for
// the slot of the same name without that ending.
class TestLeftTreePanel : public QObject {
    Q_OBJECT

    QTemporaryDir _dir;
    // A child of the temporary directory rather than the directory itself, so that the root has
    // the fixed name "R" that the label checks expect.
    QString R() const { return _dir.filePath("R"); }
    // An empty `rel` gives the root without a trailing slash, so the result can be compared
    // directly with the path stored in an item.
    QString at(const QString& rel) const { return rel.isEmpty() ? R() : R() + "/" + rel; }
    // Gives null when the path has no item, which is how the cases see that a folder is hidden or
    // not loaded yet. Check the result before using it, and fetch it again after a rebuild instead
    // of keeping the old pointer.
    static QTreeWidgetItem* item(LeftTreePanel& p, const QString& path) {
        return p.tree_items.value(imagemgr::_norm_path(path));
    }
    // Expands the folders down to `rel` one by one, as a user would.
    void expand(LeftTreePanel& p, const QString& rel) {
        // For "A/B" this expands R, then R/A, then R/A/B. The order matters, because expanding one
        // level is what creates the items of the next. The loop looks up `path` before adding the
        // part, so the last folder is left for the step after the loop; an empty `rel` expands
        // just the root.
        QString path = R();
        for (const QString& part : rel.split('/', Qt::SkipEmptyParts)) {
            QTreeWidgetItem* it = item(p, path);
            QVERIFY(it);
            it->setExpanded(true);
            path += "/" + part;
        }
        QTreeWidgetItem* it = item(p, path);
        QVERIFY(it);
        it->setExpanded(true);
    }

private Q_SLOTS:
    void initTestCase() { make_library(R()); }

    void new_panel() {
        LeftTreePanel p;
        QCOMPARE(p.tree->topLevelItemCount(), 0);
        QVERIFY(p.tree->isColumnHidden(1));
        QCOMPARE(p.tree->headerItem()->text(0), QString("Folders"));
        // Hiding is on from the start, so the button for it is disabled and the opposite one
        // enabled: only the change that is still possible can be clicked.
        QVERIFY(!p.btn_hide_empty->isEnabled());
        QVERIFY(p.btn_unhide_empty->isEnabled());
        QCOMPARE(p.btn_hide_empty->toolTip(), QString("Hide folders that contain no images"));
        QCOMPARE(p.btn_unhide_empty->toolTip(), QString("Show all folders including empty ones"));
        // The result is an optional, so this checks that there is no value at all, which differs
        // from an empty path.
        QVERIFY(!p.get_selected_folder_path());
        QVERIFY(p.findChild<QLabel*>()->text().startsWith("Tip: Uncheck folders"));
        // No root: a rebuild changes nothing; the switch flips, the buttons stay.
        p.btn_unhide_empty->click();
        QVERIFY(!p.hide_empty_main_folders);
        QCOMPARE(p.tree->topLevelItemCount(), 0);
        QVERIFY(!p.btn_hide_empty->isEnabled());
    }

    void first_build() {
        LeftTreePanel p;
        // Connected before set_root so that it would catch a signal sent during the build. Filling
        // the tree must not look like the user choosing a folder.
        QSignalSpy opened(&p, &LeftTreePanel::open_in_ui);
        p.set_root(R());
        QCOMPARE(p.tree->topLevelItemCount(), 1);
        QTreeWidgetItem* root = p.tree->topLevelItem(0);
        QVERIFY(root->isExpanded());
        QCOMPARE(root->data(0, Qt::UserRole).toString(), R());
        QVERIFY(!(root->flags() & Qt::ItemIsUserCheckable));
        // Empty is left out because hiding is on by default, and note.txt because it is not a
        // folder. Deep and Dot stay although neither holds media directly.
        QCOMPARE(child_labels(root), QStringList({"A", "Deep", "Dot"}));
        QCOMPARE(opened.count(), 0);
        QVERIFY(!p.get_selected_folder_path());
    }

    // The rows show two tests for "empty". A main folder, directly below the root, counts media at
    // every depth, so Deep has a plain label. The root and deeper folders count only their own
    // files, so A/B becomes "B (empty)" although A/B/C/c.png lies below it.
    void labels_data() {
        QTest::addColumn<bool>("hide");
        QTest::addColumn<QStringList>("noscan");  // relative to R
        QTest::addColumn<QString>("folder");      // relative to R; expanded down to it
        QTest::addColumn<QString>("label");       // "-": no item
        QTest::addColumn<bool>("grey");
        QTest::newRow("root without direct media") << true << QStringList{} << "" << "R (empty)" << false;
        QTest::newRow("main with media") << true << QStringList{} << "A" << "A" << false;
        QTest::newRow("main with media only below") << true << QStringList{} << "Deep" << "Deep" << false;
        QTest::newRow("media only in a dot folder") << true << QStringList{} << "Dot" << "Dot" << false;
        QTest::newRow("empty main hidden") << true << QStringList{} << "Empty" << "-" << false;
        QTest::newRow("empty main shown") << false << QStringList{} << "Empty" << "Empty (empty)" << false;
        QTest::newRow("empty No-Scan main hidden") << true << QStringList{"Empty"} << "Empty" << "-" << false;
        // Both suffixes can appear together: "(empty)" comes first, and the No-Scan mark follows
        // after two blanks.
        QTest::newRow("empty No-Scan main shown")
            << false << QStringList{"Empty"} << "Empty" << "Empty (empty)  (No-Scan)" << true;
        QTest::newRow("deeper folder with sub-folders only") << true << QStringList{} << "A/B" << "B (empty)" << false;
        QTest::newRow("deeper folder with media") << true << QStringList{} << "A/B/C" << "C" << false;
        // The mark is not inherited: with A set to No-Scan, B below it stays checked and without
        // the grey colour.
        QTest::newRow("below a No-Scan folder") << true << QStringList{"A"} << "A/B" << "B (empty)" << false;
        QTest::newRow("No-Scan main with media") << true << QStringList{"A"} << "A" << "A  (No-Scan)" << true;
    }
    void labels() {
        QFETCH(bool, hide);
        QFETCH(QStringList, noscan);
        QFETCH(QString, folder);
        QFETCH(QString, label);
        QFETCH(bool, grey);
        LeftTreePanel p;
        QSet<QString> set;
        for (const QString& n : noscan) set.insert(at(n));
        // Marks and the hide switch go in before set_root, whose build reads them. Changed
        // afterwards, they would show only after a rebuild or a call of apply_noscan_visuals.
        p.set_noscan_paths(set);
        p.hide_empty_main_folders = hide;
        p.set_root(R());
        // The rows with "-" name main folders, whose items would be made by set_root itself, so
        // nothing needs expanding before the lookup. The return keeps the null item from being
        // used further down.
        if (label == "-") {
            QVERIFY(!item(p, at(folder)));
            return;
        }
        const QStringList parts = folder.split('/', Qt::SkipEmptyParts);
        // Expands only as far as the parent, because that is what makes the folder's item: for
        // "A/B/C" it expands "A/B". The root and the main folders already exist after set_root.
        if (parts.size() > 1) expand(p, QStringList(parts.mid(0, parts.size() - 1)).join('/'));
        QTreeWidgetItem* it = item(p, at(folder));
        QVERIFY(it);
        QCOMPARE(it->text(0), label);
        // Compares the outcome of the test with `grey`, so a row with false also fails if the item
        // is painted grey by mistake.
        QCOMPARE(it->foreground(0) == QBrush(QColor(150, 150, 150)), grey);
        // The check state sits in column 1, which is hidden, and unchecked means No-Scan. The root
        // is skipped because it is built without a user-checkable box.
        if (!folder.isEmpty()) QCOMPARE(it->checkState(1), grey ? Qt::Unchecked : Qt::Checked);
    }

    void hide_empty_buttons() {
        LeftTreePanel p;
        p.set_root(R());
        QSignalSpy changed(&p, &LeftTreePanel::noscan_changed);
        p.btn_unhide_empty->click();
        QVERIFY(p.btn_hide_empty->isEnabled());
        QVERIFY(!p.btn_unhide_empty->isEnabled());
        // The root item is fetched anew after each click, since the rebuild behind the button may
        // replace every item. "Empty" shows up last, in name order, with its suffix.
        QCOMPARE(child_labels(p.tree->topLevelItem(0)), QStringList({"A", "Deep", "Dot", "Empty (empty)"}));
        p.btn_hide_empty->click();
        QVERIFY(!p.btn_hide_empty->isEnabled());
        QCOMPARE(child_labels(p.tree->topLevelItem(0)), QStringList({"A", "Deep", "Dot"}));
        // Switching the filter must not count as a No-Scan edit, even though the rebuild gives new
        // items a check state.
        QCOMPARE(changed.count(), 0);
    }

    // Works in its own directory because it adds and deletes folders while the panel is alive.
    void lazy_expansion() {
        QTemporaryDir dir;
        touch(dir.path(), {"a.jpg", "M/C/x.jpg", "M/b/x.jpg", "M/.dot/x.jpg", "Lone/.only/v.mov", "Gone/sub/v.mov"});
        LeftTreePanel p;
        p.set_root(dir.path());
        QTreeWidgetItem* m = item(p, dir.filePath("M"));
        QVERIFY(m);
        // Until its first expansion a folder with sub-folders holds a single placeholder child.
        // That gives it an expander without its sub-folders being listed.
        QCOMPARE(child_labels(m), QStringList({"(loading\u2026)"}));
        m->setExpanded(true);
        // Sorted by lower-cased name: ".dot", "b", "C".
        QCOMPARE(child_labels(m), QStringList({".dot", "b", "C"}));
        // Listed once: a folder made later shows only after a rebuild.
        mkdirs(dir.path(), {"M/new"});
        // An expansion is signalled only on the change from collapsed to expanded, so the item is
        // collapsed first. The count stays at 3 although "new" is now a fourth folder on disk.
        m->setExpanded(false);
        m->setExpanded(true);
        QCOMPARE(m->childCount(), 3);
        // A folder whose only sub-folder is dot-named still gets its expander.
        QTreeWidgetItem* lone = item(p, dir.filePath("Lone"));
        // This one child is the placeholder; the real ".only" replaces it on expansion.
        QCOMPARE(lone->childCount(), 1);
        lone->setExpanded(true);
        QCOMPARE(child_labels(lone), QStringList({".only"}));
        // A folder deleted after its item was made loses its placeholder and shows nothing.
        QTreeWidgetItem* gone = item(p, dir.filePath("Gone"));
        // Deleted after set_root, so the item already exists and its stored path is now stale when
        // it is expanded.
        QVERIFY(QDir(dir.filePath("Gone")).removeRecursively());
        gone->setExpanded(true);
        QCOMPARE(gone->childCount(), 0);
        // Expanding the placeholder (no path) does nothing.
        QTreeWidgetItem* c = item(p, dir.filePath("M/C"));
        Q_EMIT p.tree->itemExpanded(c->child(0));
        QCOMPARE(c->childCount(), 0);
    }

    void rebuild_keeps_expansion_and_selection() {
        LeftTreePanel p;
        p.set_root(R());
        expand(p, "A/B");
        QSignalSpy opened(&p, &LeftTreePanel::open_in_ui);
        p.tree->setCurrentItem(item(p, at("A/B")));
        QCOMPARE(opened.count(), 1);
        // Making A/B current has already sent one signal. It is dropped so that the count below
        // covers the rebuild alone.
        opened.clear();
        p.rebuild_tree();
        QVERIFY(item(p, at("A"))->isExpanded());
        QVERIFY(item(p, at("A/B"))->isExpanded());
        // B was expanded before, so its children have to be listed again and not just B itself
        // restored.
        QVERIFY(item(p, at("A/B/C")));
        QCOMPARE(p.tree->currentItem(), item(p, at("A/B")));
        QVERIFY(item(p, at("A/B"))->isSelected());
        // Restoring the selection announces the folder once more. Exactly one signal shows that
        // the steps of clearing and refilling the tree stay silent.
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), at("A/B"));
        QCOMPARE(p.get_selected_folder_path().value_or(""), at("A/B"));
    }

    void rebuild_expansion_cases_data() {
        QTest::addColumn<QString>("case_name");
        QTest::newRow("inside a collapsed parent") << "collapsed";
        QTest::newRow("current folder inside an unexpanded branch") << "unloaded";
        QTest::newRow("expanded main folder now hidden") << "hidden";
    }
    void rebuild_expansion_cases() {
        QFETCH(QString, case_name);
        LeftTreePanel p;
        p.set_root(R());
        QSignalSpy opened(&p, &LeftTreePanel::open_in_ui);
        if (case_name == "collapsed") {
            expand(p, "A/B");
            // Collapsing A leaves B's own expanded state as it was. The rebuild brings B back, and
            // since B can be reached only through A, A returns expanded although it was collapsed
            // here.
            item(p, at("A"))->setExpanded(false);
            p.rebuild_tree();
            QVERIFY(item(p, at("A"))->isExpanded());
            QVERIFY(item(p, at("A/B"))->isExpanded());
        } else if (case_name == "unloaded") {
            expand(p, "A/B");
            p.tree->setCurrentItem(item(p, at("A/B/C")));
            item(p, at("A/B"))->setExpanded(false);
            item(p, at("A"))->setExpanded(false);
            // Only the expanded chain is remembered; C's parent B was collapsed, so
            // after the rebuild B's children are listed only if B is expanded.
            p.tree->collapseAll();
            // Making C current above sent a signal of its own, which must not count towards the
            // rebuild.
            opened.clear();
            p.rebuild_tree();
            // C was the current folder, but nothing loads its parent again, so it has no item to
            // select. The rebuild then leaves no selection and sends nothing, instead of opening
            // the branch just to reach it.
            QVERIFY(!item(p, at("A/B/C")));
            QCOMPARE(opened.count(), 0);
            QVERIFY(!p.get_selected_folder_path());
        } else {
            QVERIFY(p.btn_unhide_empty->isEnabled());
            p.btn_unhide_empty->click();
            // Empty has to be shown and expanded first, so that the next rebuild meets an expanded
            // folder that it no longer lists.
            expand(p, "Empty");
            QVERIFY(item(p, at("Empty/sub")));
            QVERIFY(p.btn_hide_empty->isEnabled());
            p.btn_hide_empty->click();
            QVERIFY(!item(p, at("Empty")));
            QVERIFY(!item(p, at("Empty/sub")));
            // A, Deep and Dot remain.
            QCOMPARE(p.tree->topLevelItem(0)->childCount(), 3);
        }
    }

    void rebuild_after_root_changes_data() {
        QTest::addColumn<QString>("case_name");
        QTest::newRow("root reached through a link") << "link";
        QTest::newRow("new root above the old one") << "ancestor";
        QTest::newRow("new root elsewhere") << "elsewhere";
    }
    void rebuild_after_root_changes() {
        QFETCH(QString, case_name);
        // Declared before the panel, and so destroyed after it: the directory is still there for
        // as long as the panel lives.
        QTemporaryDir other;
        LeftTreePanel p;
        if (case_name == "link") {
            // The resolved root differs from the root item's key: nothing below it is expanded again.
            QVERIFY(QFile::link(R(), other.filePath("via")));
            p.set_root(other.filePath("via"));
            // "via" points to R, so via/A and R/A are one folder under two paths. The lookup uses
            // the path through the link, as that is the root the panel was given.
            QTreeWidgetItem* a = p.tree_items.value(imagemgr::_norm_path(other.filePath("via/A")));
            QVERIFY(a);
            a->setExpanded(true);
            p.rebuild_tree();
            QVERIFY(p.tree->topLevelItem(0)->isExpanded());
            QVERIFY(!p.tree_items.value(imagemgr::_norm_path(other.filePath("via/A")))->isExpanded());
        } else if (case_name == "ancestor") {
            // With R/A as root, B is a main folder and C appears once B is expanded. Under the new
            // root R the same folders sit one level deeper. The old root was itself expanded, so A
            // comes back open, then B, and C can be selected again.
            p.set_root(at("A"));
            item(p, at("A/B"))->setExpanded(true);
            p.tree->setCurrentItem(item(p, at("A/B/C")));
            QSignalSpy opened(&p, &LeftTreePanel::open_in_ui);
            p.set_root(R());
            QVERIFY(item(p, at("A"))->isExpanded());
            QVERIFY(item(p, at("A/B"))->isExpanded());
            QCOMPARE(p.tree->currentItem(), item(p, at("A/B/C")));
            // The move to the new root sends one signal, for the restored selection, and none for
            // the items made on the way.
            QCOMPARE(opened.count(), 1);
        } else {
            p.set_root(R());
            expand(p, "A/B");
            p.tree->setCurrentItem(item(p, at("A/B")));
            QSignalSpy opened(&p, &LeftTreePanel::open_in_ui);
            mkdirs(other.path(), {"X/y"});
            p.set_root(other.path());
            // A/B does not lie below the new root, so there is nothing to select again and no
            // folder is announced.
            QCOMPARE(opened.count(), 0);
            QVERIFY(!p.get_selected_folder_path());
            QCOMPARE(p.tree_items.size(), 1);  // X holds no media: hidden
        }
    }

    void select_path_if_loaded() {
        LeftTreePanel p;
        p.set_root(R());
        QSignalSpy opened(&p, &LeftTreePanel::open_in_ui);
        // This spelling normalises to the key of R/A and so finds its item. The signal carries the
        // path stored in the item, not the text passed in, as the comparison with at("A") shows.
        p.select_path_if_loaded(R() + "/./A/");
        QCOMPARE(p.tree->currentItem(), item(p, at("A")));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), at("A"));
        // A is already current, so choosing it again changes nothing and sends no second signal.
        p.select_path_if_loaded(at("A"));
        QCOMPARE(opened.count(), 1);
        p.select_path_if_loaded(at("A/B"));  // not loaded
        // A path without an item leaves the selection where it was; the call does not expand
        // folders to reach it.
        QCOMPARE(p.tree->currentItem(), item(p, at("A")));
        QCOMPARE(opened.count(), 1);
    }

    void noscan_marks_in_place() {
        LeftTreePanel p;
        p.set_root(R());
        expand(p, "A/B");
        p.tree->setCurrentItem(item(p, at("A/B")));
        QSignalSpy changed(&p, &LeftTreePanel::noscan_changed);
        QSignalSpy opened(&p, &LeftTreePanel::open_in_ui);
        QTreeWidgetItem* a = item(p, at("A"));
        // Three spellings of one folder. `noscan` keeps all three texts, while `noscan_norm` holds
        // their single normalised form, which is why the sizes below are 3 and 1.
        QSet<QString> given{at("A"), R() + "/A/", R() + "//A"};
        p.set_noscan_paths(given);
        // Emptying the caller's set shows that the panel keeps its own.
        given.clear();
        QCOMPARE(p.noscan.size(), 3);
        QCOMPARE(p.noscan_norm.size(), 1);
        QCOMPARE(a->text(0), QString("A"));  // not before apply_noscan_visuals
        p.apply_noscan_visuals();
        // The same pointer as before: marks are changed on the existing items and not by a
        // rebuild, so expansion and current folder survive.
        QCOMPARE(item(p, at("A")), a);
        QCOMPARE(a->text(0), QString("A  (No-Scan)"));
        QCOMPARE(a->checkState(1), Qt::Unchecked);
        QCOMPARE(a->foreground(0), QBrush(QColor(150, 150, 150)));
        QVERIFY(a->isExpanded());
        QCOMPARE(p.tree->currentItem(), item(p, at("A/B")));
        // B lies below the marked folder but is not in the set itself, so its box stays checked.
        QCOMPARE(item(p, at("A/B"))->checkState(1), Qt::Checked);
        // The root shows the mark too; a main folder with media only below is relabelled by the direct test.
        p.set_noscan_paths({R()});
        p.apply_noscan_visuals();
        QCOMPARE(p.tree->topLevelItem(0)->text(0), QString("R  (No-Scan)"));
        QCOMPARE(p.tree->topLevelItem(0)->checkState(1), Qt::Unchecked);
        QCOMPARE(item(p, at("Deep"))->text(0), QString("Deep (empty)"));
        // The second set replaced the first instead of adding to it, so A loses its suffix, its
        // unchecked state and its grey colour.
        QCOMPARE(a->text(0), QString("A"));
        QCOMPARE(a->checkState(1), Qt::Checked);
        QCOMPARE(a->foreground(0), QBrush());
        // Check states set by the panel itself must not be reported as edits by the user; only
        // clicks and outside changes of an item count as those.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(opened.count(), 0);
    }

    void check_changes() {
        LeftTreePanel p;
        p.set_root(R());
        QTreeWidgetItem* a = item(p, at("A"));
        QSignalSpy changed(&p, &LeftTreePanel::noscan_changed);
        // Signals are emitted by hand because column 1 is hidden and cannot be clicked. Column 0
        // holds the label, so a change or click there must leave the marks alone.
        Q_EMIT p.tree->itemChanged(a, 0);
        Q_EMIT p.tree->itemClicked(a, 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(a->checkState(1), Qt::Checked);
        // A set has no order, so the list sent out is compared in sorted order. It goes by
        // character code: "/Z/later" comes before "/a/first" because Z is 90 and a is 97, where a
        // sort that ignores case would swap them.
        p.set_noscan_paths({"/Z/later", "/a/first"});
        Q_EMIT p.tree->itemClicked(a, 1);
        QCOMPARE(a->checkState(1), Qt::Unchecked);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toStringList(), QStringList({"/Z/later", "/a/first", at("A")}));
        QCOMPARE(a->text(0), QString("A  (No-Scan)"));
        QCOMPARE(a->foreground(0), QBrush(QColor(150, 150, 150)));
        // Checking again removes only that exact text.
        p.noscan.insert(at("A") + "/");
        Q_EMIT p.tree->itemClicked(a, 1);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed.at(1).at(0).toStringList(), QStringList({"/Z/later", "/a/first", at("A") + "/"}));
        // The text with the trailing slash is still in the set and normalises to the same folder,
        // so A keeps its mark even after being checked again.
        QCOMPARE(a->text(0), QString("A  (No-Scan)"));
        // A partial state becomes checked.
        a->setCheckState(1, Qt::PartiallyChecked);
        Q_EMIT p.tree->itemClicked(a, 1);
        QCOMPARE(a->checkState(1), Qt::Checked);
        // An item without a path is ignored.
        QTreeWidgetItem* b = item(p, at("Deep"));
        Q_EMIT p.tree->itemChanged(b->child(0), 1);
        // Two toggles, the partial state set by hand and the click after it make four. The change
        // on Deep's placeholder child adds none.
        QCOMPARE(changed.count(), 4);
    }

    // A folder whose name is not UTF-8 cannot be opened through an item's
    // path: it is left out of the tree and named in a status line, at every
    // level and whether Hide Empty is on or off.
    void undecodable_folder_named_data() {
        QTest::addColumn<bool>("hide_empty");
        QTest::newRow("hide empty") << true;
        QTest::newRow("show all") << false;
    }
    void undecodable_folder_named() {
        QFETCH(bool, hide_empty);
        QTemporaryDir dir;
        const QString root = dir.filePath("U");
        touch(root, {"Good/g.jpg", "Good/sub/s.jpg"});
        // The names are put together as bytes and made with the system's mkdir, because a QString
        // path cannot carry a lone 0xFF or 0xFE byte to the disk.
        const QByteArray bytes = QFile::encodeName(root);
        // One bad name sits among the main folders and one a level deeper, so each of the two
        // listings has something to report.
        for (const char* rel : {"/bad\xFF", "/Good/deep\xFE"})
            QCOMPARE(::mkdir((bytes + rel).constData(), 0755), 0);
        LeftTreePanel p;
        p.hide_empty_main_folders = hide_empty;
        QSignalSpy status(&p, &LeftTreePanel::status_message);
        p.set_root(root);
        QCOMPARE(child_labels(p.tree->topLevelItem(0)), QStringList{"Good"});
        QCOMPARE(status.count(), 1);
        // The bad byte is written out as a backslash, x and two lower-case hex digits, which keeps
        // the message itself readable text.
        QCOMPARE(status.at(0).at(0).toString(), "Folders not shown (name not valid UTF-8): " + root + "/bad\\xff");
        // Good is listed only now, so its bad sub-folder brings a second message instead of being
        // part of the first.
        item(p, root + "/Good")->setExpanded(true);
        QCOMPARE(child_labels(item(p, root + "/Good")), QStringList{"sub"});
        QCOMPARE(status.count(), 2);
        QCOMPARE(status.at(1).at(0).toString(),
                 "Folders not shown (name not valid UTF-8): " + root + "/Good/deep\\xfe");
    }

    void link_cycles_data() {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("mains");
        // A folder linking back to itself, without media anywhere: the test ends, the folder is hidden.
        QTest::newRow("self loops, no media") << "self" << QStringList{"Media"};
        // A link back to the root, which holds media in another main folder: found through the link.
        QTest::newRow("loop through the root") << "root" << QStringList{"Media", "Up"};
        // A loop met before the media of its folder: the walk still reaches them.
        QTest::newRow("loop before media") << "before" << QStringList{"Media", "Mixed"};
    }
    void link_cycles() {
        QFETCH(QString, layout);
        QFETCH(QStringList, mains);
        QTemporaryDir dir;
        const QString root = dir.filePath("L");
        // Media is present in all layouts, so the expected list is never empty and a walk that
        // gives up too early is noticed.
        touch(root, {"Media/m.jpg"});
        if (layout == "self") {
            // Two links back: without a record of the folders entered, the walk
            // would branch in two at every level until the system's link limit.
            mkdirs(root, {"Loop"});
            QVERIFY(QFile::link(root + "/Loop", root + "/Loop/again"));
            QVERIFY(QFile::link(root + "/Loop", root + "/Loop/twice"));
        } else if (layout == "root") {
            mkdirs(root, {"Up"});
            // Up holds nothing but this link. Following it leads to the root and from there to
            // Media/m.jpg, so Up counts as a folder with media and stays visible.
            QVERIFY(QFile::link(root, root + "/Up/back"));
        } else {
            touch(root, {"Mixed/z/deep.png"});
            // "a_loop" sorts before "z", so a walk in name order meets the link back to Mixed
            // before it gets to z/deep.png.
            QVERIFY(QFile::link(root + "/Mixed", root + "/Mixed/a_loop"));
        }
        LeftTreePanel p;
        p.set_root(root);
        QCOMPARE(child_labels(p.tree->topLevelItem(0)), mains);
        // A second rebuild answers the same.
        p.rebuild_tree();
        // Were the folders entered during the first build still remembered, the walk would skip
        // them now and hide folders that hold media.
        QCOMPARE(child_labels(p.tree->topLevelItem(0)), mains);
    }

    void clicks_and_menu() {
        LeftTreePanel p;
        // The panel gets a size and is shown so that its rows have real positions; the menu checks
        // below aim at points inside them.
        p.resize(400, 600);
        p.show();
        p.set_root(R());
        QSignalSpy opened(&p, &LeftTreePanel::open_in_ui);
        QSignalSpy explorer(&p, &LeftTreePanel::open_in_explorer);
        QSignalSpy back(&p, &LeftTreePanel::request_back_to_feed);
        QTreeWidgetItem* root = p.tree->topLevelItem(0);
        Q_EMIT p.tree->itemDoubleClicked(root, 0);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toString(), R());
        // An item without a path, shown (making a collapsed placeholder current would list its folder).
        auto* placeholder = new QTreeWidgetItem(p.tree, QStringList{"(loading…)", ""});
        Q_EMIT p.tree->itemDoubleClicked(placeholder, 0);
        p.tree->setCurrentItem(placeholder);
        QCOMPARE(p.tree->currentItem(), placeholder);
        // Neither the double click on the pathless item nor making it current adds to the one
        // signal sent for the root.
        QCOMPARE(opened.count(), 1);
        QVERIFY(!p.get_selected_folder_path());
        QVERIFY(!menu_fixtures::with_context_menu(p.tree, p.tree->visualItemRect(placeholder).center()));
        // Near the bottom edge of the viewport, below the few rows, so there is no item under the
        // point and no menu either.
        QVERIFY(!menu_fixtures::with_context_menu(p.tree, QPoint(5, p.tree->viewport()->height() - 2)));

        // Choosing an entry closes the menu, so it is opened once for each. The callback picks by
        // position, 0 and then 1, and the comparison of the texts afterwards proves that those
        // positions hold the expected entries.
        for (const char* entry : {"Open in File Manager", "Back to Folders Feed"}) {
            QStringList texts;
            QVERIFY(menu_fixtures::with_context_menu(p.tree, p.tree->visualItemRect(root).center(), [&](QMenu* menu) {
                for (QAction* a : menu->actions()) texts.append(a->text());
                return menu->actions().value(QString(entry) == "Open in File Manager" ? 0 : 1);
            }));
            QCOMPARE(texts, QStringList({"Open in File Manager", "Back to Folders Feed"}));
        }
        QCOMPARE(explorer.count(), 1);
        QCOMPARE(explorer.at(0).at(0).toString(), R());
        QCOMPARE(back.count(), 1);
        // The request to go back carries no arguments; the receiver gets no folder with it.
        QCOMPARE(back.at(0).size(), 0);
    }
};

MOREL_TEST_MAIN(TestLeftTreePanel)
#include "test_left_tree_panel.moc"
