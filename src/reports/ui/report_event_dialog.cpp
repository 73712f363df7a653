/*
 * Shows one report event read-only in a dialog with one tab. Date, priority and host appear as
 * single-line fields and the message as a multi-line text box. The date arrives as text from the
 * caller rather than being formatted here from ev.time. LayOutEventDialog then places the tabs in
 * the dialog.
 */
#include "reports/ui/report_event_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include "monitor/ui/event_details.h"

namespace corvane {

CSyslogReportsEvent::CSyslogReportsEvent(const QString& date, const EventRecord& ev,
                                         QWidget* parent)
    : QDialog(parent) {
    setObjectName("reportsEventDialog");
    setWindowTitle("Event Properties");
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    auto* form = new QFormLayout(page);
    auto field = [&](const char* name, const QString& text) {
        QLineEdit* edit = ReadOnlyField(name, page);
        edit->setText(text);
        return edit;
    };
    form->addRow("Date:", field("eventDate", date));
    form->addRow("Priority:", field("eventPriority", QString::fromStdString(ev.priority)));
    form->addRow("Host:", field("eventHost", QString::fromStdString(ev.host)));
    // A plain text box instead of a line field shows long or multi-line messages whole, with
    // wrapping and scrolling.
    auto* message = new QPlainTextEdit(QString::fromStdString(ev.message), page);
    message->setObjectName("eventMessage");
    message->setReadOnly(true);
    form->addRow("Message:", message);
    tabs->addTab(page, "Event");
    LayOutEventDialog(this, tabs);
    resize(460, 340);
}

}  // namespace corvane
