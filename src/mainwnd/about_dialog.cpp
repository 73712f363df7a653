/*
 * Builds the About dialog. It shows the application icon beside a title, and a read-only text box
 * with the version string and a warranty disclaimer. Below these come a link label that opens in
 * the system browser and an OK button that accepts the dialog.
 */
#include "mainwnd/about_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "common/ui/pictures.h"

namespace corvane {

// Every widget is created with this dialog as its parent or is added to its layout, so Qt deletes
// them with the dialog.
CAboutDialog::CAboutDialog(const std::string& version, QWidget* parent) : QDialog(parent) {
    setObjectName("aboutDialog");
    setWindowTitle("About Corvane");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(pictures::AppIcon().pixmap(48, 48));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* title = new QLabel(
        "<b style='font-size:14pt'>Nostrelle Corvane</b><br>Syslog events and "
        "notifications monitor",
        this);
    top->addWidget(title, 1);
    layout->addLayout(top);
    layout->addWidget(new QLabel("Corvane system information:", this));
    auto* info = new QPlainTextEdit(this);
    info->setObjectName("aboutInfo");
    info->setReadOnly(true);
    info->setPlainText(
        QString("Corvane Version: %1\n\n").arg(QString::fromStdString(version)) +
        "This program is provided \"as is\", without warranty of any kind, express or "
        "implied, including but not limited to the warranties of merchantability, fitness "
        "for a particular purpose and non-infringement. In no event shall the authors be "
        "liable for any claim, damages or other liability arising from the use of this "
        "program.");
    // The minimum size keeps the disclaimer readable even when the dialog is laid out small.
    info->setMinimumSize(380, 140);
    layout->addWidget(info);
    auto* link = new QLabel(
        "<a href='https://nostrelle.example/corvane'>nostrelle.example/corvane</a>", this);
    link->setObjectName("aboutLink");
    // Without this the label only emits linkActivated; with it, a click opens the link in the
    // default browser.
    link->setOpenExternalLinks(true);
    layout->addWidget(link);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

}  // namespace corvane
