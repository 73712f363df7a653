/*
 * Builds the Server page of the e-mail sheet for the SMTP server, port, sender, login, security
 * and timeout. The fields are filled from the current settings snapshot, each user edit emits
 * modified, and Accept copies the fields into a copy of the settings and commits it through
 * CommitSettings. The password goes through SecretInput, which is given the stored value and
 * returns the value to store. After a successful save it is handed the newly stored password.
 */
#include "settings_ui/email_server_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QVBoxLayout>

#include "actions/mail_worker.h"
#include "host/app.h"
#include "settings_ui/commit_settings.h"
#include "settings_ui/secret_input.h"
#include "settings_ui/settings_look.h"

namespace corvane {

CSyslogToolsActionsServer::CSyslogToolsActionsServer(CCorvaneApp& app, QWidget* parent)
    : SheetPage(parent), app_(app) {
    setObjectName("serverPage");
    auto* intro = new QLabel(
        "Set the preferred email server that will be used for sending notifications to your "
        "recipients.",
        this);
    intro->setWordWrap(true);
    auto* group = new QGroupBox("Server properties", this);
    group->setObjectName("serverGroup");
    server_ = Edit("serverInput", group);
    port_ = Edit("portInput", group);
    port_->setMaximumWidth(80);
    sender_ = Edit("senderInput", group);
    user_ = Edit("userInput", group);
    password_ = new SecretInput(group);
    password_->setObjectName("passwordInput");
    security_ = new QComboBox(group);
    security_->setObjectName("securityList");
    security_->addItems({"None", "SSL", "TLS"});
    timeout_ = new QSlider(Qt::Horizontal, group);
    timeout_->setObjectName("timeoutSlider");
    // The timeout is chosen in whole minutes from 1 to 10; the label beside the slider shows the
    // value, and Accept stores that label's text.
    timeout_->setRange(1, 10);
    timeout_->setPageStep(1);
    timeout_->setTickPosition(QSlider::TicksBelow);
    timeoutValue_ = new QLabel(group);
    timeoutValue_->setObjectName("timeoutValue");
    timeoutValue_->setMinimumWidth(20);

    auto* grid = new QGridLayout(group);
    int row = 0;
    grid->addWidget(new QLabel("SMTP server (for example mail.example.com):", group), row++, 0, 1,
                    3);
    grid->addWidget(server_, row, 0, 1, 2);
    grid->addWidget(new QLabel("SMTP port:", group), row, 2);
    grid->addWidget(port_, row++, 3);
    grid->addWidget(new QLabel("SMTP sender (for example corvane@example.com):", group), row++, 0,
                    1, 3);
    grid->addWidget(sender_, row++, 0, 1, 4);
    grid->addWidget(new QLabel("Login authentication", group), row++, 0, 1, 4);
    grid->addWidget(new QLabel("Username:", group), row, 0);
    grid->addWidget(user_, row++, 1, 1, 3);
    grid->addWidget(new QLabel("Password:", group), row, 0);
    grid->addWidget(password_, row++, 1, 1, 3);
    grid->addWidget(new QLabel("Security:", group), row, 0);
    grid->addWidget(security_, row++, 1);
    grid->addWidget(new QLabel("Server timeout", group), row++, 0, 1, 4);
    auto* slider = new QHBoxLayout;
    slider->addWidget(new QLabel("Short", group));
    slider->addWidget(timeout_, 1);
    slider->addWidget(new QLabel("Long", group));
    slider->addSpacing(10);
    slider->addWidget(timeoutValue_);
    slider->addWidget(new QLabel("minutes", group));
    grid->addLayout(slider, row++, 0, 1, 4);
    grid->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(intro);
    layout->addWidget(group);
    layout->addStretch(1);
    setMinimumWidth(460);

    const SettingsSnapshot s = app_.settings.Get();
    server_->setText(Q(s->smtpServer));
    port_->setText(Q(s->smtpPort));
    sender_->setText(Q(s->smtpSender));
    user_->setText(Q(s->smtpUser));
    password_->SetStored(s->smtpPassword);
    // MailTimeoutMinutes turns the stored text into minutes, and QSlider clamps the value into
    // 1..10.
    timeout_->setValue(MailTimeoutMinutes(s->smtpTimeout));
    timeoutValue_->setText(QString::number(timeout_->value()));
    // The stored security text is matched without regard to case; an unknown or empty value falls
    // back to index 0, None.
    const int security = security_->findText(Q(s->smtpSecurity), Qt::MatchFixedString);
    security_->setCurrentIndex(security < 0 ? 0 : security);

    connect(timeout_, &QSlider::valueChanged, this, [this](int v) {
        timeoutValue_->setText(QString::number(v));
        // While the slider is dragged every step would count; the drag is reported once, on
        // release, by the connection below.
        if (!timeout_->isSliderDown()) emit modified();  // keys and clicks
    });
    connect(timeout_, &QSlider::sliderReleased, this, &SheetPage::modified);
    // The cast shows that SecretInput is a QLineEdit, so typing in the password box counts as an
    // edit too.
    for (QLineEdit* e : {server_, port_, sender_, user_, static_cast<QLineEdit*>(password_)}) {
        connect(e, &QLineEdit::textEdited, this, &SheetPage::modified);
    }
    // activated fires only for the user's choices, not for the setCurrentIndex above.
    connect(security_, &QComboBox::activated, this, &SheetPage::modified);
}

bool CSyslogToolsActionsServer::Accept() {
    CCorvaneDoc doc = *app_.settings.Get();
    doc.smtpPort = port_->text().toStdString();
    doc.smtpServer = server_->text().toStdString();
    doc.smtpSender = sender_->text().toStdString();
    doc.smtpUser = user_->text().toStdString();
    doc.smtpPassword = password_->Secret();
    // The label always mirrors the slider's value, so its text is the timeout in minutes.
    doc.smtpTimeout = timeoutValue_->text().toStdString();
    doc.smtpSecurity =
        security_->currentIndex() > 0 ? security_->currentText().toStdString() : std::string();
    // When the commit fails the password box is left as it was.
    if (!CommitSettings(this, app_, std::move(doc))) return false;
    // Saved: what the box holds is now the stored password.
    password_->SetStored(app_.settings.Get()->smtpPassword);
    return true;
}

}  // namespace corvane
