#pragma once

#include <QDialog>
#include <QWidget>
#include <string>

#include "config/settings.h"
#include "config/working_set.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace corvane {

// The five conditions of a filter or an action with their "Any" buttons:
// host address / mask bits, facility, severity and message pattern.
class ConditionFields : public QWidget {
    Q_OBJECT
public:
    explicit ConditionFields(QWidget* parent = nullptr);

    // Facility and severity are selected ignoring letter case; a text that
    // is no list item leaves its list without selection.
    void SetValues(const CFilterItem& values);
    // A list without selection gives an empty text.
    CFilterItem Values() const;

signals:
    void edited();

private:
    QLineEdit* host_;
    QLineEdit* mask_;
    QComboBox* facility_;
    QComboBox* severity_;
    QLineEdit* message_;
};

// The first tab of the filter and action editors: a "<what> Name:" row over
// the condition fields; the caller may add more below in `form`.
struct NamedConditionsPage {
    QWidget* page;
    QVBoxLayout* form;
    QLineEdit* name;
    ConditionFields* conditions;
};
NamedConditionsPage BuildNamedConditionsPage(const char* pageName, const QString& nameLabel,
                                             const char* nameField, int conditionsStretch);
// Lays `dialog` out as the single tab `page` over its OK/Cancel row.
void LayOutEditorSheet(QDialog* dialog, QWidget* page, const char* sheetName,
                       const QString& tabText, const char* buttonsName);

// "Filter Properties": creates a filter in, or changes one of, a working set
// of the options page. A new filter's row goes first in the set's rows.
class CSyslogToolsOptionsFilter : public QDialog {
    Q_OBJECT
public:
    // `name` empty (or not in `set`): a new filter. An exclude filter whose
    // conditions would drop every event is confirmed on OK.
    CSyslogToolsOptionsFilter(WorkingSet<CFilterItem>& set, const std::string& name,
                              QWidget* parent = nullptr, bool exclude = false);

    void accept() override;

private:
    WorkingSet<CFilterItem>& set_;
    bool isNew_;
    bool exclude_;
    QLineEdit* name_;
    ConditionFields* conditions_;
};

}  // namespace corvane
