/*
 * Builds the form of one forward target from a ForwardSpec and reads it back. Read starts from a
 * copy of the stored spec, so fields without a widget keep their values. Accept runs
 * CheckForwardSpec against the other targets and keeps the result only when the check returns no
 * problem. ProtocolChanged keeps the port and the TLS fields in step with the chosen protocol.
 */
#include "forward/ui/target_editor.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "common/ui/message_box.h"
#include "settings_ui/settings_look.h"

namespace corvane {

namespace {

// The first filter entry; index 0 is read back as an empty filter.
constexpr const char* kEveryEvent = "(every accepted event)";

QComboBox* Combo(const char* name, const QStringList& items, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems(items);
    return box;
}

}  // namespace

ForwardTargetEditor::ForwardTargetEditor(ForwardSpec spec, std::vector<ForwardSpec> others,
                                         const std::vector<std::string>& includeFilters,
                                         QWidget* parent)
    : SheetPage(parent), spec_(std::move(spec)), others_(std::move(others)) {
    name_ = Edit("targetName", this);
    name_->setText(Q(spec_.name));
    protocol_ = Combo("targetProtocol", {"udp", "tcp", "tls", "relp"}, this);
    // The enum value is used as the combo index, so the item order has to match ForwardProtocol's
    // order; the same holds for the format combo and ForwardFormat.
    protocol_->setCurrentIndex(static_cast<int>(spec_.protocol));
    host_ = Edit("targetHost", this);
    host_->setText(Q(spec_.host));
    port_ = new QSpinBox(this);
    port_->setObjectName("targetPort");
    port_->setRange(1, 65535);
    port_->setValue(spec_.port);
    // Remembers the default port of the starting protocol so that ProtocolChanged can tell a
    // default port from one typed by hand.
    lastDefaultPort_ = DefaultForwardPort(spec_.protocol);
    format_ = Combo("targetFormat", {"RFC 5424", "RFC 3164"}, this);
    format_->setCurrentIndex(static_cast<int>(spec_.format));
    filter_ = Combo("targetFilter", {kEveryEvent}, this);
    for (const std::string& name : includeFilters) filter_->addItem(Q(name));
    if (!spec_.filter.empty()) {
        // A filter named by hand that does not exist stays as it is.
        if (filter_->findText(Q(spec_.filter)) < 0) filter_->addItem(Q(spec_.filter));
        filter_->setCurrentText(Q(spec_.filter));
    }
    limit_ = new QSpinBox(this);
    limit_->setObjectName("targetQueueLimit");
    // The queue limit ranges from 1 MiB to 1 << 20 = 1048576 MiB.
    limit_->setRange(1, 1 << 20);
    limit_->setSuffix(" MiB");
    limit_->setValue(spec_.queueLimitMib);

    // Each file row is a line edit plus a Browse button that starts in the edit's current path and
    // writes the chosen path back; a cancelled dialog returns an empty path and leaves the text as
    // it was.
    auto fileRow = [this](const char* name, const std::string& value, const QString& filter) {
        auto* edit = Edit(name, this);
        edit->setText(Q(value));
        auto* browse = new QPushButton("Browse...", this);
        browse->setObjectName(QString(name) + "Browse");
        connect(browse, &QPushButton::clicked, this, [this, edit, filter] {
            const QString path = QFileDialog::getOpenFileName(this, {}, edit->text(), filter);
            if (!path.isEmpty()) edit->setText(path);
        });
        // Kept so ProtocolChanged can enable or disable the buttons along with their edits.
        browse_.push_back(browse);
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(browse);
        return std::make_pair(edit, row);
    };
    const QString pem = "PEM files (*.pem *.crt *.key);;All files (*)";
    auto [ca, caRow] = fileRow("targetCa", spec_.ca, pem);
    auto [cert, certRow] = fileRow("targetCertificate", spec_.certificate, pem);
    auto [key, keyRow] = fileRow("targetKey", spec_.key, pem);
    ca_ = ca;
    certificate_ = cert;
    key_ = key;

    auto* form = new QFormLayout(this);
    form->addRow("Name:", name_);
    form->addRow("Protocol:", protocol_);
    form->addRow("Server:", host_);
    form->addRow("Port:", port_);
    form->addRow("Format:", format_);
    form->addRow("Only events of filter:", filter_);
    form->addRow("Queue on disk up to:", limit_);
    form->addRow("TLS: CA of the server (empty: system store):", caRow);
    form->addRow("TLS: own certificate (optional):", certRow);
    form->addRow("TLS: own key:", keyRow);

    connect(protocol_, &QComboBox::currentIndexChanged, this,
            &ForwardTargetEditor::ProtocolChanged);
    // Here only edits of Name and Server emit modified.
    for (QObject* o : {static_cast<QObject*>(name_), static_cast<QObject*>(host_)}) {
        connect(static_cast<QLineEdit*>(o), &QLineEdit::textEdited, this,
                &ForwardTargetEditor::modified);
    }
    // Applies the initial protocol once, so the TLS rows start enabled or disabled to match it.
    ProtocolChanged();
}

void ForwardTargetEditor::ProtocolChanged() {
    const auto protocol = static_cast<ForwardProtocol>(protocol_->currentIndex());
    // A port still at the old protocol's usual one follows the new protocol.
    if (port_->value() == lastDefaultPort_) port_->setValue(DefaultForwardPort(protocol));
    lastDefaultPort_ = DefaultForwardPort(protocol);
    const bool tls = protocol == ForwardProtocol::Tls;
    for (QWidget* w : {static_cast<QWidget*>(ca_), static_cast<QWidget*>(certificate_),
                       static_cast<QWidget*>(key_)}) {
        w->setEnabled(tls);
    }
    for (QPushButton* b : browse_) b->setEnabled(tls);
}

ForwardSpec ForwardTargetEditor::Read() const {
    ForwardSpec spec = spec_;
    spec.name = name_->text().trimmed().toStdString();
    spec.protocol = static_cast<ForwardProtocol>(protocol_->currentIndex());
    spec.host = host_->text().trimmed().toStdString();
    spec.port = port_->value();
    spec.format = static_cast<ForwardFormat>(format_->currentIndex());
    // Index 0 is kEveryEvent and is stored as an empty filter; any other entry is stored by its
    // text.
    spec.filter =
        filter_->currentIndex() == 0 ? std::string() : filter_->currentText().toStdString();
    spec.queueLimitMib = limit_->value();
    const bool tls = spec.protocol == ForwardProtocol::Tls;
    // The TLS paths are stored only for TLS and cleared for every other protocol, even when their
    // edits still hold text.
    spec.ca = tls ? ca_->text().trimmed().toStdString() : std::string();
    spec.certificate = tls ? certificate_->text().trimmed().toStdString() : std::string();
    spec.key = tls ? key_->text().trimmed().toStdString() : std::string();
    return spec;
}

bool ForwardTargetEditor::Accept() {
    const ForwardSpec spec = Read();
    const std::string problem = CheckForwardSpec(spec, others_);
    if (!problem.empty()) {
        ShowMessageBox(this, QMessageBox::Information, Q(problem));
        // Returning false keeps the sheet open, and spec_ keeps its old value, so Result still
        // gives the spec the editor started with.
        return false;
    }
    spec_ = spec;
    return true;
}

}  // namespace corvane
