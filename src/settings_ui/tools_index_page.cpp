/*
 * Builds the Tools and Settings page: a 32-pixel program picture beside the page title, then,
 * indented under it, one link per settings area with a short description below each. Clicking a
 * link hands that area's Command to the navigator given at construction, and the page itself never
 * switches views. Painting is left to the shared page painter.
 */
#include "settings_ui/tools_index_page.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/ui/corvane_view.h"
#include "common/ui/pictures.h"
#include "settings_ui/settings_look.h"

namespace corvane {

CSyslogToolsDlg::CSyslogToolsDlg(Navigator navigate, QWidget* parent)
    : QWidget(parent), navigate_(std::move(navigate)) {
    setObjectName("toolsPage");

    auto* picture = new QLabel(this);
    picture->setObjectName("toolsPicture");
    picture->setPixmap(pictures::AppIcon().pixmap(32, 32));
    picture->setFixedSize(32, 32);

    struct Link {
        const char* text;
        const char* name;
        const char* description;
        const char* descriptionName;
        Command command;
    };
    const Link links[] = {
        {"Options", "optionsLink", "Choose how you want Corvane to run", "optionsDescription",
         Command::Options},
        {"Actions", "actionsLink",
         "Set or remove actions that Corvane will execute on specific events", "actionsDescription",
         Command::Actions},
        {"Export", "exportLink", "Enable or disable automatic Corvane export capabilities",
         "exportDescription", Command::Export},
        {"Forwarding", "forwardLink", "Send events on to other syslog servers",
         "forwardDescription", Command::Forwarding},
    };

    auto* list = new QVBoxLayout;
    list->setSpacing(18);
    for (const Link& link : links) {
        auto* label = PageLink(link.text, link.name, this);
        // The command is copied into the lambda by value, because the Link array is local to the
        // constructor and gone by the time a link is clicked.
        const Command command = link.command;
        connect(label, &QLabel::linkActivated, this, [this, command] {
            // With an empty navigator the links do nothing.
            if (navigate_) navigate_(command);
        });
        auto* item = new QVBoxLayout;
        item->setSpacing(2);
        item->addWidget(label);
        item->addWidget(PageText(link.description, link.descriptionName, this));
        list->addLayout(item);
    }

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(PageTitle("Tools and Settings", "toolsTitle", this), 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 25, 10);
    layout->addLayout(top);
    layout->addSpacing(24);
    auto* indented = new QHBoxLayout;
    // 42 pixels is the 32-pixel picture plus the heading's 10-pixel spacing, so the link texts
    // line up with the title.
    indented->addSpacing(42);
    indented->addLayout(list, 1);
    layout->addLayout(indented);
    layout->addStretch(1);
}

void CSyslogToolsDlg::paintEvent(QPaintEvent*) {
    PaintPage(this);
}

}  // namespace corvane
