#pragma once

#include <functional>
#include <utility>

#include "config/settings.h"

namespace corvane {

// A settings page shown with the Save/Cancel footer (options, actions,
// export). The page is a QWidget that also derives from this interface; the
// footer finds it with dynamic_cast on the view's page.
//
// Life of a page: each time the view shows it, the footer calls Load with
// the current settings and then disables Save; every later user change calls
// NotifyChanged(), which enables Save. Save calls Apply on the visible page
// only, with a copy of the current settings, then commits that copy. Cancel and leaving the page
// discard the edits (the next Load overwrites them).
class ISettingsPage {
public:
    virtual ~ISettingsPage() = default;

    // Fills the controls and working sets from `doc`. Must not call
    // NotifyChanged (or may: the footer disables Save right after Load).
    virtual void Load(const CCorvaneDoc& doc) = 0;
    // Writes the fields this page owns into `doc`, leaving every other field
    // as it is.
    virtual void Apply(CCorvaneDoc& doc) = 0;

    // Set by the footer; called by NotifyChanged.
    void SetChangedHandler(std::function<void()> handler) { changed_ = std::move(handler); }

protected:
    // Call on every user change of a control (typing, clicks, list edits).
    void NotifyChanged() {
        if (changed_) changed_();
    }

private:
    std::function<void()> changed_;
};

}  // namespace corvane
