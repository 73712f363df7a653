#pragma once

#include "config/listen_settings.h"
#include "settings_ui/alert_rule_lists.h"

namespace corvane {

// "Network": the [[listen]] entries of corvane.toml, edited by ListenerEditor.
class ListenerRules : public RulesOf<ListenSpec> {
public:
    explicit ListenerRules(QWidget* parent);
    void EditRow(int row) override;

protected:
    std::string RowText(size_t row) const override;
};

}  // namespace corvane
