/*
 * Builds the launcher's tool cards and help links and ties each to a callback supplied by the
 * caller. A press on a card runs the callback inside the press handler, while a link goes through
 * its button's clicked signal. Both builders return a widget without a parent, so the caller has
 * to place it or own it.
 */
#include "app/launcher/ui_main_widgets.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

ToolCard::ToolCard(std::function<void()> callback) : _callback(std::move(callback)) {}

void ToolCard::mousePressEvent(QMouseEvent* event) {
    // Opens on the press itself, any button; the press goes no further.
    event->accept();
    _on_click();
}

void ToolCard::_on_click() {
    // Calling an empty std::function throws, so a card built without a callback just swallows the
    // press.
    if (_callback) _callback();
}

ToolCard* create_tool_card(const QString& title, const QString& desc, std::function<void()> callback) {
    auto* card = new ToolCard(std::move(callback));
    card->setObjectName(QStringLiteral("toolCard"));
    card->setCursor(Qt::PointingHandCursor);

    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(1);

    auto* title_label = new QLabel(title);
    title_label->setObjectName(QStringLiteral("toolCardTitle"));
    // QLabel otherwise guesses the format, and text resembling markup would lose its tags.
    title_label->setTextFormat(Qt::PlainText);
    auto* desc_label = new QLabel(desc);
    desc_label->setObjectName(QStringLiteral("toolCardDesc"));
    desc_label->setTextFormat(Qt::PlainText);
    desc_label->setWordWrap(true);

    // The layout already belongs to the card, so adding the labels makes them its children and
    // they are deleted with it.
    layout->addWidget(title_label);
    layout->addWidget(desc_label);
    return card;
}

QPushButton* create_help_link(const QString& title, std::function<void()> callback) {
    // "&" would mark a keyboard mnemonic and vanish from the caption.
    auto* link = new QPushButton(QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
    link->setObjectName(QStringLiteral("helpLink"));
    link->setCursor(Qt::PointingHandCursor);
    link->setFlat(true);
    link->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The connection holds the callback and ends with the link, so whatever the callback captures
    // must live as long as the link.
    QObject::connect(link, &QPushButton::clicked, link, [callback = std::move(callback)] {
        if (callback) callback();
    });
    return link;
}
