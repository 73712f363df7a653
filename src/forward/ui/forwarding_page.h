#pragma once

#include <QScrollArea>
#include <vector>

#include "config/forward_settings.h"
#include "settings_ui/settings_page.h"

class QPushButton;
class QTimer;
class QTreeWidget;

namespace corvane {

// The "Forwarding" page under Tools: the [[forward]] targets of corvane.toml
// with what the engine (this program's or the service's) last reported of
// each: connected, queued events, dropped, last error. Save applies it.
class CSyslogToolsForward : public QScrollArea, public ISettingsPage {
    Q_OBJECT
public:
    CSyslogToolsForward(std::string dataFolder, QWidget* parent = nullptr);

    void Load(const CCorvaneDoc& doc) override;
    void Apply(CCorvaneDoc& doc) override;
    const std::vector<ForwardSpec>& Targets() const { return targets_; }

    // Reads the engine's state file and updates the state columns.
    void RefreshState();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Rebuild();
    void SelectionChanged();
    void AddTarget();
    void EditTarget();
    void RemoveTarget();
    // Opens the editor on `spec`; true with `spec` changed on OK.
    bool RunEditor(ForwardSpec& spec, int skip);

    std::string dataFolder_;
    std::vector<ForwardSpec> targets_;
    std::vector<std::string> includeFilters_;
    QTreeWidget* list_;
    QPushButton* edit_;
    QPushButton* remove_;
    QTimer* timer_;
};

}  // namespace corvane
