/*
 * Shows a one-line status panel that is emptied and refilled on each scan. The constructor and the
 * scan both go through clear(), so a status label exists before text is set on it.
 */
#include "app/imagemgr/feed_panel.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

ImageFeedPanel::ImageFeedPanel(PlaceholderFn make_placeholder_fn, QWidget* parent)
    : QWidget(parent), signals(new ImageFeedSignals), _make_placeholder(std::move(make_placeholder_fn)) {
    // The initialiser list creates this object without a parent; adopting it here ties its
    // lifetime to the panel.
    signals->setParent(this);
    _layout = new QVBoxLayout(this);
    clear();
}

void ImageFeedPanel::clear() {
    if (lbl_status) {
        _layout->removeWidget(lbl_status);
        lbl_status->deleteLater();
    }
    while (QLayoutItem* item = _layout->takeAt(0)) delete item;
    lbl_status = new QLabel(this);
    lbl_status->setTextFormat(Qt::PlainText);
    lbl_status->setStyleSheet(QStringLiteral("color:#666;"));
    _layout->addWidget(lbl_status);
    _layout->addStretch(1);
}

void ImageFeedPanel::rebuild_all_folders_feed_async(const QString& library_root, const QSet<QString>&,
                                                    std::optional<int>, int) {
    _busy = true;
    Q_EMIT signals->scan_state(true);
    struct EndReport {
        // The flag drops before the signal, so a slot that asks is_busy() already gets false.
        ImageFeedPanel* self;
        ~EndReport() {
            self->_busy = false;
            Q_EMIT self->signals->scan_state(false);
        }
    } end{this};
    // Must precede setText, since it replaces the label.
    clear();
    if (!QDir(library_root).exists())
        lbl_status->setText(QStringLiteral("Library root not found: ") + library_root);
}
