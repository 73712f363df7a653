/*
 * Builds the read-only event dialog and keeps it in step with the events model and, when given,
 * the list view. Fill reads the four display columns of row_ from the model on each call, so it
 * shows whatever that row holds now. Step moves row_, moves the view's selection with it and
 * refills.
 */
#include "monitor/ui/event_details.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "monitor/ui/events_model.h"

namespace corvane {

QLineEdit* ReadOnlyField(const char* name, QWidget* parent) {
    // The field is owned by its Qt parent; its object name lets findChild locate it.
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}

void LayOutEventDialog(QDialog* dialog, QTabWidget* tabs) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->setObjectName("eventButtons");
    // OK and Cancel both close the dialog, as accepted or as rejected.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
}

CSyslogScanEvent::CSyslogScanEvent(EventsModel& model, QAbstractItemView* list, int row,
                                   QWidget* parent)
    : QDialog(parent), model_(model), list_(list), row_(row) {
    setObjectName("scanEventDialog");
    setWindowTitle("Event Properties");
    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    date_ = ReadOnlyField("eventDate", page);
    priority_ = ReadOnlyField("eventPriority", page);
    host_ = ReadOnlyField("eventHost", page);
    message_ = new QPlainTextEdit(page);
    message_->setObjectName("eventMessage");
    message_->setReadOnly(true);
    message_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    previous_ = new QToolButton(page);
    previous_->setObjectName("previousEvent");
    previous_->setArrowType(Qt::UpArrow);
    previous_->setToolTip("Previous event");
    next_ = new QToolButton(page);
    next_->setObjectName("nextEvent");
    next_->setArrowType(Qt::DownArrow);
    next_->setToolTip("Next event");
    // The arrows go through Step, the same path that ShowPrevious and ShowNext take.
    connect(previous_, &QToolButton::clicked, this, [this] { Step(-1); });
    connect(next_, &QToolButton::clicked, this, [this] { Step(+1); });

    auto* form = new QFormLayout;
    form->addRow("Date:", date_);
    form->addRow("Priority:", priority_);
    form->addRow("Host:", host_);
    form->addRow("Message:", message_);
    auto* arrows = new QVBoxLayout;
    arrows->addWidget(previous_);
    arrows->addWidget(next_);
    arrows->addStretch();
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->addLayout(form, 1);
    pageLayout->addLayout(arrows);
    tabs->addTab(page, "Event");

    LayOutEventDialog(this, tabs);
    resize(480, 360);
    // Fill runs last, once every field and arrow it sets exists.
    Fill();
}

void CSyslogScanEvent::Fill() {
    const int count = model_.rowCount();
    auto text = [this](int column) {
        return model_.data(model_.index(row_, column), Qt::DisplayRole).toString();
    };
    // row_ is kept as given even when it is out of range; in that case the fields are emptied.
    if (row_ >= 0 && row_ < count) {
        date_->setText(text(EventsModel::DateColumn));
        priority_->setText(text(EventsModel::PriorityColumn));
        host_->setText(text(EventsModel::HostColumn));
        message_->setPlainText(text(EventsModel::MessageColumn));
    } else {
        // The row went away (deleted by the engine) while the sheet was open.
        date_->clear();
        priority_->clear();
        host_->clear();
        message_->clear();
    }
    // For example, with 5 rows and row_ 4, previous is enabled and next is disabled; with 0 rows
    // both are disabled.
    previous_->setEnabled(row_ > 0 && count > 0);
    next_->setEnabled(row_ < count - 1);
}

void CSyslogScanEvent::Step(int delta) {
    const int count = model_.rowCount();
    QItemSelectionModel* selection = list_ ? list_->selectionModel() : nullptr;
    // The old row is deselected first, so it does not stay selected beside the newly shown one.
    if (selection) {
        selection->select(model_.index(row_, 0),
                          QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    const int target = row_ + delta;
    // A step past either end leaves row_ unchanged; that row is then selected again below.
    if (target >= 0 && target < count) row_ = target;
    if (selection && row_ >= 0 && row_ < count) {
        const QModelIndex index = model_.index(row_, 0);
        selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate makes it the current index without changing the selection just set; scrollTo
        // brings it into view.
        selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        list_->scrollTo(index);
    }
    // Refilling also updates the arrows for the new row.
    Fill();
}

}  // namespace corvane
