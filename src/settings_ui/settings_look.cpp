/*
 * Factory helpers that create the shared pieces of the settings pages: titles, text, links, line
 * edits, headings, section titles and rules, and side buttons. Each piece is parented to the given
 * widget, gets an object name so it can be looked up, and is coloured through tones::Apply.
 * PaintPage gives a page its rounded background. WhiteScrollContent sets up a scroll area and
 * returns a content widget that the caller must place in it.
 */
#include "settings_ui/settings_look.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "common/ui/pictures.h"
#include "common/ui/tones.h"

namespace corvane {

QLabel* PageTitle(const QString& text, const char* name, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    title->setObjectName(name);
    // The title uses a fixed 24-pixel Arial font, whatever the parent's font is.
    QFont font("Arial");
    font.setPixelSize(24);
    title->setFont(font);
    tones::Apply(title, tones::Tone::Title);
    return title;
}

QLabel* PageText(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // A null name leaves the label unnamed; the other helpers always set a name.
    if (name) label->setObjectName(name);
    tones::Apply(label, tones::Tone::Text);
    return label;
}

QLabel* PageLink(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::RichText);
    // The text is HTML-escaped before it goes into the anchor, so a "<" or "&" in it shows as
    // typed. The href is always "go", so a linkActivated handler gets that same string from every
    // link.
    label->setText(QString("<a href=\"go\" style=\"font-family:Arial; font-size:14px; "
                           "text-decoration:underline;\">%1</a>")
                       .arg(text.toHtmlEscaped()));
    tones::Apply(label, tones::Tone::Link);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

QLineEdit* Edit(const char* name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

void PaintPage(QWidget* page) {
    QPainter p(page);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The half-pixel inset keeps the antialiased edge inside the widget, with corners of radius
    // 5.5.
    path.addRoundedRect(QRectF(page->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    p.fillPath(path, tones::Page(page->palette()));
}

QWidget* WhiteScrollContent(QScrollArea* area, const char* contentName) {
    area->setFrameShape(QFrame::NoFrame);
    // A resizable widget follows the area's width; with the horizontal bar turned off, the page
    // scrolls only vertically.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->verticalScrollBar()->setSingleStep(10);

    // The content widget is created without a parent and is not set into the area here; the caller
    // places it, for example with setWidget.
    auto* content = new QWidget;
    content->setObjectName(contentName);
    // The page colour of the scheme, as the panel around it.
    content->setAutoFillBackground(true);
    content->setBackgroundRole(QPalette::Base);
    return content;
}

QHBoxLayout* PageHeading(const QString& title, const QString& intro, const QString& prefix,
                         QWidget* parent) {
    auto* picture = new QLabel(parent);
    picture->setObjectName(prefix + "Picture");
    picture->setPixmap(pictures::AppIcon().pixmap(32, 32));
    picture->setFixedSize(32, 32);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(picture, 0, Qt::AlignTop);
    auto* heading = new QVBoxLayout;
    heading->setSpacing(2);
    // Object names come from the prefix: a prefix of "options" gives "optionsPicture",
    // "optionsTitle" and "optionsIntro".
    heading->addWidget(PageTitle(title, (prefix + "Title").toLatin1().constData(), parent));
    heading->addWidget(PageText(intro, (prefix + "Intro").toLatin1().constData(), parent));
    top->addLayout(heading, 1);
    return top;
}

QLabel* SectionTitle(const QString& text, const QString& name, QWidget* parent) {
    auto* head = new QLabel(text, parent);
    head->setObjectName(name);
    QFont bold = head->font();
    bold.setBold(true);
    head->setFont(bold);
    tones::Apply(head, tones::Tone::Title);
    return head;
}

QFrame* SectionRule(const QString& name, QWidget* parent) {
    auto* rule = new QFrame(parent);
    rule->setObjectName(name);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Plain);
    tones::Apply(rule, tones::Tone::Rule);
    return rule;
}

QPushButton* SideButton(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    // A fixed width of 100 makes buttons with different labels line up in a column.
    b->setFixedWidth(100);
    return b;
}

}  // namespace corvane
