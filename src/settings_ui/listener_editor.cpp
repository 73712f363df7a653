/*
 * Edits one ListenSpec in a dialog. The constructor copies the chosen row, or DefaultListener()
 * for a new or out-of-range row, into original_ and fills the widgets from it. ProtocolChosen
 * keeps the port and the TLS group in step with the protocol list. Spec starts from original_, so
 * fields the dialog does not show are carried through unchanged. accept runs CheckListener against
 * the whole list and stays open while it reports a problem. list_ is held by reference, so the
 * caller's vector must outlive the dialog.
 */
#include "settings_ui/listener_editor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "config/listen_check.h"
#include "settings_ui/settings_look.h"
#include "settings_ui/settings_messages.h"

namespace corvane {

namespace {

// The loops cast each combo index i to the enum value i. These counts must therefore match the
// number of protocols and client-certificate modes, and each list's index equals its enum value.
constexpr int kProtocolCount = 4;
constexpr int kModeCount = 3;

// Surrounding spaces are trimmed from every text field that goes into the spec.
std::string Text(const QLineEdit* edit) {
    return edit->text().trimmed().toStdString();
}

}  // namespace

// A row of -1, or any index outside the list, produces a new listener built from
// DefaultListener(). shownProtocol_ records which protocol's default port the port box is compared
// against.
ListenerEditor::ListenerEditor(const std::vector<ListenSpec>& list, int row, QWidget* parent)
    : QDialog(parent),
      list_(list),
      row_(row),
      original_(row >= 0 && row < static_cast<int>(list.size()) ? list[static_cast<size_t>(row)]
                                                                : DefaultListener()),
      shownProtocol_(original_.protocol) {
    setObjectName("listenerEditor");
    setWindowTitle("Listener");
    auto* form = new QFormLayout;
    protocol_ = new QComboBox(this);
    protocol_->setObjectName("listenProtocol");
    for (int i = 0; i < kProtocolCount; ++i) {
        protocol_->addItem(Q(std::string(ListenProtocolName(static_cast<ListenProtocol>(i)))));
    }
    protocol_->setCurrentIndex(static_cast<int>(original_.protocol));
    address_ = new QLineEdit(Q(original_.address), this);
    address_->setObjectName("listenAddress");
    address_->setPlaceholderText(":: (every address), 0.0.0.0, 127.0.0.1, ::1");
    port_ = new QSpinBox(this);
    port_->setObjectName("listenPort");
    // Port 0 cannot be entered; the range is 1 to 65535.
    port_->setRange(1, 65535);
    port_->setValue(original_.port);
    port_->setMinimumWidth(120);
    form->addRow("Protocol:", protocol_);
    form->addRow("Address:", address_);
    form->addRow("Port:", port_);

    auto* tls = new QGroupBox("TLS", this);
    tls_ = tls;
    tls->setObjectName("listenTlsGroup");
    auto* tlsForm = new QFormLayout(tls);
    QWidget* line = nullptr;
    // FileRow returns the line edit and passes the row widget back through line, which then goes
    // into the form.
    certificate_ =
        FileRow("listenCertificate", "PEM files (*.pem *.crt);;All files (*)", tls, &line);
    certificate_->setText(Q(original_.certificate));
    tlsForm->addRow("Certificate:", line);
    key_ = FileRow("listenKey", "PEM files (*.pem *.key);;All files (*)", tls, &line);
    key_->setText(Q(original_.key));
    tlsForm->addRow("Key:", line);
    clients_ = new QComboBox(tls);
    clients_->setObjectName("listenClientCertificates");
    for (int i = 0; i < kModeCount; ++i) {
        clients_->addItem(
            Q(std::string(ClientCertificatesName(static_cast<ClientCertificates>(i)))));
    }
    clients_->setCurrentIndex(static_cast<int>(original_.clientCertificates));
    tlsForm->addRow("Client certificates:", clients_);
    ca_ = FileRow("listenCa", "PEM files (*.pem *.crt);;All files (*)", tls, &line);
    ca_->setText(Q(original_.ca));
    tlsForm->addRow("CA file:", line);
    peers_ = new QPlainTextEdit(tls);
    peers_->setObjectName("listenAllowedPeers");
    peers_->setPlaceholderText(
        "Subject names or SHA-256 fingerprints, one a line; empty: any "
        "client the CA signed");
    QString peers;
    // Each allowed peer becomes one line with a trailing newline. Spec splits the text back into
    // lines and drops the blank last one.
    for (const std::string& peer : original_.allowedPeers) peers += Q(peer) + "\n";
    peers_->setPlainText(peers);
    peers_->setFixedHeight(80);
    tlsForm->addRow("Allowed clients:", peers_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(tls);
    auto* note = new QLabel(
        "Senders reach Corvane on this protocol, address and port. A TLS listener needs a "
        "certificate and its key (PEM files); asked-for client certificates are checked "
        "against the CA file.",
        this);
    note->setObjectName("listenerEditorNote");
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("okButton");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("cancelButton");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(480);

    // The signal is connected after the initial setCurrentIndex, so loading the dialog never moves
    // the port. The TLS group is therefore enabled here directly.
    connect(protocol_, &QComboBox::currentIndexChanged, this, &ListenerEditor::ProtocolChosen);
    tls_->setEnabled(original_.protocol == ListenProtocol::Tls);
    address_->setFocus();
}

// The lambda captures edit and copies filter. The file dialog opens at the field's current path,
// and cancelling it returns an empty path, which leaves the field unchanged.
QLineEdit* ListenerEditor::FileRow(const char* name, const QString& filter, QWidget* parent,
                                   QWidget** row) {
    auto* box = new QWidget(parent);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QLineEdit(box);
    edit->setObjectName(name);
    auto* browse = new QPushButton("Browse...", box);
    browse->setObjectName(QString(name) + "Browse");
    layout->addWidget(edit, 1);
    layout->addWidget(browse);
    connect(browse, &QPushButton::clicked, this, [this, edit, filter] {
        const QString path = QFileDialog::getOpenFileName(this, "Open", edit->text(), filter);
        if (!path.isEmpty()) edit->setText(path);
    });
    *row = box;
    return edit;
}

// Only a port equal to the old protocol's default follows the protocol change. For example, a
// custom port of 6000 stays 6000 when the protocol changes. shownProtocol_ is then updated so the
// next change compares against the new default.
void ListenerEditor::ProtocolChosen() {
    const auto chosen = static_cast<ListenProtocol>(protocol_->currentIndex());
    // A port left at the old protocol's usual one moves to the new one's.
    if (port_->value() == DefaultListenPort(shownProtocol_)) {
        port_->setValue(DefaultListenPort(chosen));
    }
    shownProtocol_ = chosen;
    tls_->setEnabled(chosen == ListenProtocol::Tls);
}

// For any protocol other than TLS, the certificate, key, client mode, CA and peers are reset to a
// default-constructed ListenSpec's values, so no stale TLS settings are kept. For TLS, each peer
// line is trimmed and blank lines are dropped: "  a \n\n b" gives ["a", "b"].
ListenSpec ListenerEditor::Spec() const {
    ListenSpec spec = original_;
    spec.protocol = static_cast<ListenProtocol>(protocol_->currentIndex());
    spec.address = Text(address_);
    spec.port = port_->value();
    if (spec.protocol != ListenProtocol::Tls) {
        const ListenSpec plain;
        spec.certificate = plain.certificate;
        spec.key = plain.key;
        spec.clientCertificates = plain.clientCertificates;
        spec.ca = plain.ca;
        spec.allowedPeers = plain.allowedPeers;
        return spec;
    }
    spec.certificate = Text(certificate_);
    spec.key = Text(key_);
    spec.clientCertificates = static_cast<ClientCertificates>(clients_->currentIndex());
    spec.ca = Text(ca_);
    spec.allowedPeers.clear();
    for (const QString& line : peers_->toPlainText().split('\n')) {
        const QString peer = line.trimmed();
        if (!peer.isEmpty()) spec.allowedPeers.push_back(peer.toStdString());
    }
    return spec;
}

void ListenerEditor::accept() {
    // row_ tells CheckListener which entry of list_ is being edited, or -1 for a new one. A
    // non-empty result is shown, and the dialog stays open.
    const std::string problem = CheckListener(Spec(), list_, row_);
    if (!problem.empty()) {
        ShowSettingsMessage(this, QMessageBox::Information, Q(problem));
        return;
    }
    QDialog::accept();
}

}  // namespace corvane
