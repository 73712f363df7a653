/*
 * Builds the Format page of the e-mail sheet: a checkbox and an input for the subject template,
 * and another pair for the body. The page fills itself from the current settings when it is built,
 * emits modified on user edits, and Accept writes both templates into a copy of the settings and
 * commits it. An empty stored template means the option is off, so each checkbox follows whether
 * its template is empty.
 */
#include "settings_ui/email_format_page.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "host/app.h"
#include "settings_ui/commit_settings.h"

namespace corvane {

namespace {
// The body is stored with CR LF line ends; the box shows plain lines.
QString FromStored(const std::string& s) {
    // For example "a\r\nb" is shown as "a\nb".
    return QString::fromStdString(s).replace("\r\n", "\n");
}
std::string ToStored(QString s) {
    // Folding CR LF to LF first keeps existing pairs from becoming CR CR LF; "a\r\nb\nc" is stored
    // as "a\r\nb\r\nc".
    return s.replace("\r\n", "\n").replace("\n", "\r\n").toStdString();
}
}  // namespace

CSyslogToolsActionsFormat::CSyslogToolsActionsFormat(CCorvaneApp& app, QWidget* parent)
    : SheetPage(parent), app_(app) {
    setObjectName("formatPage");
    auto* intro = new QLabel(
        "Set the preferred email message format that will be used for sending notifications "
        "to your recipients.",
        this);
    intro->setWordWrap(true);
    auto* group = new QGroupBox("Message format", this);
    group->setObjectName("formatGroup");
    subjectCheck_ = new QCheckBox("Send subject ($date,  $priority, $host, $message):", group);
    subjectCheck_->setObjectName("subjectCheck");
    subject_ = new QLineEdit(group);
    subject_->setObjectName("subjectInput");
    bodyCheck_ = new QCheckBox("Send body ($date, $priority, $host, $ message):", group);
    bodyCheck_->setObjectName("bodyCheck");
    body_ = new QPlainTextEdit(group);
    body_->setObjectName("bodyInput");
    auto* inner = new QVBoxLayout(group);
    inner->addWidget(subjectCheck_);
    inner->addWidget(subject_);
    inner->addSpacing(6);
    inner->addWidget(bodyCheck_);
    inner->addWidget(body_, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(intro);
    layout->addWidget(group, 1);
    setMinimumSize(460, 320);

    const SettingsSnapshot s = app_.settings.Get();
    // Each checkbox is checked only when its stored template is not empty.
    subjectCheck_->setChecked(!s->mailSubject.empty());
    subject_->setEnabled(!s->mailSubject.empty());
    subject_->setText(QString::fromStdString(s->mailSubject));
    bodyCheck_->setChecked(!s->mailBody.empty());
    body_->setEnabled(!s->mailBody.empty());
    body_->setPlainText(FromStored(s->mailBody));

    connect(subjectCheck_, &QCheckBox::clicked, this, [this](bool on) {
        // Unchecking clears the text, so checking the box again starts with an empty template.
        if (!on) subject_->clear();
        subject_->setEnabled(on);
        emit modified();
    });
    connect(bodyCheck_, &QCheckBox::clicked, this, [this](bool on) {
        if (!on) body_->clear();
        body_->setEnabled(on);
        emit modified();
    });
    connect(subject_, &QLineEdit::textEdited, this, &SheetPage::modified);
    connect(body_, &QPlainTextEdit::textChanged, this, [this] {
        // textChanged also fires for setPlainText in the constructor and for clear after
        // unchecking; the focus test counts only the user's typing as a change.
        if (body_->hasFocus()) emit modified();
    });
}

bool CSyslogToolsActionsFormat::Accept() {
    CCorvaneDoc doc = *app_.settings.Get();
    // An unchecked box stores an empty string, which the constructor reads back as unchecked.
    doc.mailSubject = subjectCheck_->isChecked() ? subject_->text().toStdString() : std::string();
    doc.mailBody = bodyCheck_->isChecked() ? ToStored(body_->toPlainText()) : std::string();
    return CommitSettings(this, app_, std::move(doc));
}

}  // namespace corvane
