#pragma once

#include <QWidget>
#include <functional>

#include "common/ui/corvane_view.h"

class QPushButton;

namespace corvane {

class CCorvaneApp;

// The Save/Cancel bar under the options, actions and export pages. Each
// time the view shows one of them it loads the page from the current
// settings and disables Save; a change on the page enables it.
class CSyslogToolsFooter : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(Command)> navigate;  // default: the view's Navigate
        std::function<void()> refreshEvents;    // re-renders the events after date or level changes
        std::function<void()> refreshHome;  // after a Save that wrote or switched the start-up mode
    };
    CSyslogToolsFooter(CCorvaneApp& app, CCorvaneView& view, Hooks hooks,
                       QWidget* parent = nullptr);

    // The Save button: saves the visible page (see SaveSettingsPage), then
    // returns to the page the settings page was opened from. False, staying
    // on the page, when nothing could be saved.
    bool ApplySettings();
    // Cancel: returns without saving anything.
    void Close();
    // Leaving a page with unsaved changes asks Save, Discard or Cancel;
    // false keeps the page (Cancel, or a Save that failed).
    bool ConfirmLeave();

    QPushButton* SaveButton() const { return save_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void PageShown(PageId id);
    // Saves the visible page without leaving it.
    bool SaveVisiblePage();

    CCorvaneApp& app_;
    CCorvaneView& view_;
    Hooks hooks_;
    QPushButton* save_;
    QPushButton* cancel_;
    int loaded_ = -1;  // the settings page loaded since it was shown, -1 none
};

}  // namespace corvane
