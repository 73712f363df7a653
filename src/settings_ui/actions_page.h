#pragma once

#include <QWidget>
#include <map>
#include <string>

#include "config/working_set.h"
#include "settings_ui/settings_page.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace corvane {

class CCorvaneApp;

// The actions page: the actions with a tick each (enabled), Add, Edit and
// Remove over a working set that Save applies, and the links to the e-mail
// server, format and test sheets (which save on their own).
class CSyslogToolsActions : public QWidget, public ISettingsPage {
    Q_OBJECT
public:
    explicit CSyslogToolsActions(CCorvaneApp& app, QWidget* parent = nullptr);

    void Load(const CCorvaneDoc& doc) override;
    void Apply(CCorvaneDoc& doc) override;

    // Opens the action editor (empty name: a new action); OK enables Save.
    void EditAction(const std::string& name);
    void OpenServerSheet();
    void OpenFormatSheet();
    void OpenTestSheet();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void ShowRows();
    void UpdateButtons();
    void RemoveSelected();
    void TickChanged(QListWidgetItem* item);

    CCorvaneApp& app_;
    bool loading_ = false;
    WorkingSet<CActionItem> set_;
    std::map<std::string, ActionLimit> limits_;  // flood control, by action name
    QListWidget* list_;
    QPushButton* edit_;
    QPushButton* remove_;
    QLabel* testStatus_;
};

}  // namespace corvane
