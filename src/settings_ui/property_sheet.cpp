/*
 * Builds a modal dialog around one SheetPage shown as its only tab, with OK, Cancel and an
 * optional Apply button. OK and Apply both go through the page's Accept: OK closes the dialog only
 * when Accept returns true. Apply is enabled by the page's modified signal and is disabled again
 * after an Accept that succeeds.
 */
#include "settings_ui/property_sheet.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace corvane {

PropertySheet::PropertySheet(const QString& title, const QString& caption, SheetPage* page,
                             bool withApply, QWidget* parent)
    : QDialog(parent), page_(page) {
    setWindowTitle(title);
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("sheetTabs");
    tabs->addTab(page, caption);

    auto flags = QDialogButtonBox::Ok | QDialogButtonBox::Cancel;
    if (withApply) flags |= QDialogButtonBox::Apply;
    auto* buttons = new QDialogButtonBox(flags, this);
    buttons->setObjectName("sheetButtons");
    buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (withApply) {
        apply_ = buttons->button(QDialogButtonBox::Apply);
        apply_->setObjectName("applyButton");
        // Apply starts disabled, so it stays off until the page reports its first change.
        apply_->setEnabled(false);
        connect(page, &SheetPage::modified, apply_, [this] { apply_->setEnabled(true); });
        connect(apply_, &QPushButton::clicked, this, [this] {
            // A failed Accept leaves Apply enabled, so the user can correct the page and press it
            // again.
            if (page_->Accept()) apply_->setEnabled(false);
        });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addWidget(buttons);
}

// Overriding accept sends OK through the page's validation; a false result leaves the dialog open.
void PropertySheet::accept() {
    if (page_->Accept()) QDialog::accept();
}

}  // namespace corvane
