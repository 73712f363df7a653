/*
 * Adapts RulesOf to listeners: EditRow opens a ListenerEditor on the current rules and stores the
 * accepted spec at that row, and RowText describes each row.
 */
#include "settings_ui/listener_list.h"

#include "config/listen_check.h"
#include "settings_ui/listener_editor.h"

namespace corvane {

ListenerRules::ListenerRules(QWidget* parent)
    : RulesOf("listener",
              "Receive events on these listeners (UDP, TCP or TLS; address :: is every IPv4 and "
              "IPv6 address). With none, Corvane receives on UDP port 514:",
              parent) {}

void ListenerRules::EditRow(int row) {
    ListenerEditor editor(rules_, row, this);
    // The row is stored only when the dialog is accepted; after Cancel the rules stay unchanged.
    if (editor.exec() == QDialog::Accepted) Store(row, editor.Spec());
}

std::string ListenerRules::RowText(size_t row) const {
    return DescribeListenerRow(rules_[row]);
}

}  // namespace corvane
