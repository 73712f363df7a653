#pragma once

#include <vector>

#include "config/forward_settings.h"
#include "settings_ui/property_sheet.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace corvane {

// "Forward Target": one [[forward]] entry. Accept checks it against the
// other targets and keeps the sheet open with a message when it is wrong.
class ForwardTargetEditor : public SheetPage {
    Q_OBJECT
public:
    ForwardTargetEditor(ForwardSpec spec, std::vector<ForwardSpec> others,
                        const std::vector<std::string>& includeFilters, QWidget* parent = nullptr);
    bool Accept() override;
    const ForwardSpec& Result() const { return spec_; }

private:
    ForwardSpec Read() const;
    void ProtocolChanged();

    ForwardSpec spec_;
    std::vector<ForwardSpec> others_;
    QLineEdit* name_;
    QComboBox* protocol_;
    QLineEdit* host_;
    QSpinBox* port_;
    QComboBox* format_;
    QComboBox* filter_;
    QSpinBox* limit_;
    QLineEdit* ca_;
    QLineEdit* certificate_;
    QLineEdit* key_;
    std::vector<QPushButton*> browse_;
    int lastDefaultPort_;
};

}  // namespace corvane
