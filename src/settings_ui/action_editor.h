#pragma once

#include <QDialog>
#include <QListWidget>
#include <array>
#include <optional>
#include <string>

#include "config/settings.h"
#include "config/working_set.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace corvane {

class ConditionFields;

// The "Commands" list: a click on a row's check box and a click on its text
// are told apart (Space acts as the check box, Enter as the text).
class CommandList : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;

signals:
    void rowClicked(int row, bool onCheckBox);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// "Action Properties": creates an action in, or changes one of, the actions
// page's working set: name, conditions and the three commands.
class CSyslogToolsAction : public QDialog {
    Q_OBJECT
public:
    // `name` empty (or not in `set`): a new action.
    CSyslogToolsAction(WorkingSet<CActionItem>& set, const std::string& name,
                       QWidget* parent = nullptr);

    void accept() override;

    // What a click on a command row does; opens the command's sheet.
    void ClickCommand(int row, bool onCheckBox);
    const std::string& CommandText(int row) const { return commands_[static_cast<size_t>(row)]; }
    bool Ticked(int row) const;

    // Flood control: at most so many runs in so many minutes; none runs the
    // action for every matching event.
    void SetFloodLimit(const std::optional<ActionLimit>& limit);
    std::optional<ActionLimit> FloodLimit() const;
    // The name the action has in the working set (typed for a new one).
    std::string ActionName() const;

private:
    QWidget* BuildFloodControl(QWidget* page);
    void SetTick(int row, bool on);
    bool OpenCommandPage(int row);
    // A ticked run command whose program is no executable file is kept only
    // when the user says so.
    bool ConfirmRunCommand();

    WorkingSet<CActionItem>& set_;
    bool isNew_;
    QLineEdit* name_;
    ConditionFields* conditions_;
    CommandList* commandList_;
    std::array<std::string, 3> commands_;
    QCheckBox* limitOn_;
    QSpinBox* limitRuns_;
    QSpinBox* limitMinutes_;
    QCheckBox* limitPerHost_;
};

}  // namespace corvane
