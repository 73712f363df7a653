#pragma once

#include <QDialog>
#include <vector>

#include "config/listen_settings.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QWidget;

namespace corvane {

// "Listener": protocol, address and port of one [[listen]] entry, and for
// TLS its certificate files and client certificates. OK checks it against
// the other listeners of the list.
class ListenerEditor : public QDialog {
    Q_OBJECT
public:
    // `row` is the listener's place in `list`, -1 for a new one.
    ListenerEditor(const std::vector<ListenSpec>& list, int row, QWidget* parent = nullptr);
    void accept() override;
    // The listener as edited; the keys the dialog does not show (frame size,
    // timeouts, limits) stay as they were.
    ListenSpec Spec() const;

private:
    void ProtocolChosen();
    QLineEdit* FileRow(const char* name, const QString& filter, QWidget* parent, QWidget** row);

    const std::vector<ListenSpec>& list_;
    int row_;
    ListenSpec original_;
    ListenProtocol shownProtocol_;
    QComboBox* protocol_;
    QLineEdit* address_;
    QSpinBox* port_;
    QWidget* tls_;
    QLineEdit* certificate_;
    QLineEdit* key_;
    QComboBox* clients_;
    QLineEdit* ca_;
    QPlainTextEdit* peers_;
};

}  // namespace corvane
