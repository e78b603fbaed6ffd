#include "app/imagemgr/feed_panel.h"

#include <QVBoxLayout>

ImageFeedPanel::ImageFeedPanel(PlaceholderFn make_placeholder_fn, QWidget* parent)
    : QWidget(parent), signals(new FeedSignals), _make_placeholder(std::move(make_placeholder_fn)) {
    signals->setParent(this);
    auto* layout = new QVBoxLayout(this);
    lbl_wait = new QLabel(this);
    lbl_wait->setTextFormat(Qt::PlainText);
    lbl_wait->setAlignment(Qt::AlignCenter);
    layout->addWidget(lbl_wait);
}

void ImageFeedPanel::rebuild(const QString& library_root, const QSet<QString>&, std::optional<int>, int) {
    ++rebuild_count;
    lbl_wait->setText(QStringLiteral("Library: ") + library_root);
}
