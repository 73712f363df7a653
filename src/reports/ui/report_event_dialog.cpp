#include "reports/ui/report_event_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace corvane {

CSyslogReportsEvent::CSyslogReportsEvent(const QString& date, const EventRecord& ev, QWidget* parent)
    : QDialog(parent) {
    setObjectName("reportsEventDialog");
    setWindowTitle("Event Properties");
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    auto* form = new QFormLayout(page);
    auto field = [&](const char* name, const QString& text) {
        auto* edit = new QLineEdit(text, page);
        edit->setObjectName(name);
        edit->setReadOnly(true);
        return edit;
    };
    form->addRow("Date:", field("eventDate", date));
    form->addRow("Priority:", field("eventPriority", QString::fromStdString(ev.priority)));
    form->addRow("Host:", field("eventHost", QString::fromStdString(ev.host)));
    auto* message = new QPlainTextEdit(QString::fromStdString(ev.message), page);
    message->setObjectName("eventMessage");
    message->setReadOnly(true);
    form->addRow("Message:", message);
    tabs->addTab(page, "Event");
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName("eventButtons");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    resize(460, 340);
}

}  // namespace corvane
