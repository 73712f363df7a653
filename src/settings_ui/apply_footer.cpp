/*
 * Draws the Save/Cancel footer under the settings pages and runs their save flow. PageShown loads
 * a settings page from the current settings the first time it is shown and wires its change
 * handler to enable Save, so an enabled Save marks unsaved edits. SaveVisiblePage applies the
 * visible page to a copy of the settings, commits it and then calls the refresh and applied hooks.
 * ApplySettings saves and then closes. The view's leave guard calls ConfirmLeave, which asks
 * whether to save, discard or stay while Save is enabled.
 */
#include "settings_ui/apply_footer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "config/apply_settings.h"
#include "host/app.h"
#include "host/startup_mode.h"
#include "settings_ui/apply_messages.h"
#include "settings_ui/options_page.h"
#include "settings_ui/settings_page.h"
#include "ui_common/tones.h"

namespace corvane {

CSyslogToolsFooter::CSyslogToolsFooter(CCorvaneApp& app, CCorvaneView& view, Hooks hooks,
                                       QWidget* parent)
    : QWidget(parent), app_(app), view_(view), hooks_(std::move(hooks)) {
    setObjectName("toolsFooter");
    // Without a navigate hook, Close navigates through the view itself.
    if (!hooks_.navigate) hooks_.navigate = [this](Command c) { view_.Navigate(c); };

    save_ = new QPushButton("Save", this);
    save_->setObjectName("saveButton");
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancelButton");
    for (QPushButton* b : {save_, cancel_}) b->setFixedSize(100, 25);
    // Save starts disabled; only a page's change handler enables it.
    save_->setEnabled(false);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 25, 6);
    layout->setSpacing(8);
    layout->addStretch(1);
    layout->addWidget(save_);
    layout->addWidget(cancel_);

    connect(save_, &QPushButton::clicked, this, [this] { ApplySettings(); });
    connect(cancel_, &QPushButton::clicked, this, &CSyslogToolsFooter::Close);
    connect(&view_, &CCorvaneView::pageShown, this, &CSyslogToolsFooter::PageShown);
    // The guard's answer decides whether the view may leave the page; false keeps it open.
    view_.SetLeaveGuard([this](PageId, PageId) { return ConfirmLeave(); });
}

void CSyslogToolsFooter::PageShown(PageId id) {
    // Pages before Options are not settings pages; resetting loaded_ makes the next settings page
    // load afresh.
    if (id < PageId::Options) {
        loaded_ = -1;
        return;
    }
    // Showing the page that is already open keeps its edits.
    if (loaded_ == static_cast<int>(id)) return;
    loaded_ = static_cast<int>(id);
    // Only pages that implement ISettingsPage are loaded; for any other page Save is simply
    // disabled.
    if (auto* page = dynamic_cast<ISettingsPage*>(view_.Page(id))) {
        page->SetChangedHandler([this] { save_->setEnabled(true); });
        QApplication::setOverrideCursor(Qt::WaitCursor);
        page->Load(*app_.settings.Get());
        QApplication::restoreOverrideCursor();
    }
    // Disabled after Load so a freshly loaded page has nothing to save, whatever Load triggered.
    save_->setEnabled(false);
}

bool CSyslogToolsFooter::SaveVisiblePage() {
    QWidget* widget = view_.Page(view_.CurrentPage());
    auto* page = dynamic_cast<ISettingsPage*>(widget);
    // A page with nothing to save counts as saved, so leaving or closing goes on.
    if (!page || view_.CurrentPage() < PageId::Options) return true;
    // Refuse before anything outside the file changes.
    if (!app_.settingsLoadError.empty()) return CommitSettings(this, app_, *app_.settings.Get());

    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::vector<std::string> problems;
    if (auto* options = dynamic_cast<CSyslogToolsOptions*>(widget)) {
        // The startup mode is changed apart from the settings file; its problems are shown, but
        // they do not stop the file from being saved.
        problems = ApplyStartupMode(app_, options->ChosenStartup(), options->ShownStartup());
    }
    // Kept to compare the display settings before and after the commit.
    const SettingsSnapshot before = app_.settings.Get();
    CCorvaneDoc doc = *before;
    page->Apply(doc);
    QApplication::restoreOverrideCursor();

    if (!problems.empty()) {
        QString text;
        for (const std::string& p : problems)
            text += (text.isEmpty() ? "" : "\n\n") + QString::fromStdString(p);
        ShowSettingsMessage(this, QMessageBox::Warning, text);
    }
    const bool saved = CommitSettings(this, app_, std::move(doc));
    if (saved) {
        const DisplayChange change = CompareDisplay(*before, *app_.settings.Get());
        // The event view is refreshed only after a successful save that changed how dates or
        // levels are shown.
        if (hooks_.refreshEvents && (change.dates || change.levels)) hooks_.refreshEvents();
    }
    // applied also runs after a failed save when startup problems were reported, because the
    // startup step has already acted.
    if (hooks_.applied && (saved || !problems.empty())) hooks_.applied();
    // After a failed save Save stays enabled, so leaving the page still asks about the edits.
    if (saved) save_->setEnabled(false);
    return saved;
}

bool CSyslogToolsFooter::ApplySettings() {
    if (!SaveVisiblePage()) return false;
    Close();
    return true;
}

bool CSyslogToolsFooter::ConfirmLeave() {
    // A disabled Save means no unsaved edits, so no question is needed.
    if (!save_->isEnabled()) return true;
    switch (AskSettingsQuestion(
        this, "The changes on this page are not saved yet. Save them before leaving the page?",
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save)) {
        case QMessageBox::Save:
            return SaveVisiblePage();
        case QMessageBox::Discard:
            save_->setEnabled(false);
            return true;
        default:
            // Cancel, or closing the question, keeps the user on the page.
            return false;
    }
}

void CSyslogToolsFooter::Close() {
    save_->setEnabled(false);  // Cancel discards: nothing left to ask about
    // Resetting loaded_ makes the next visit reload the page from the settings, dropping the
    // cancelled edits.
    loaded_ = -1;
    hooks_.navigate(view_.LastMainPage());
}

void CSyslogToolsFooter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath band;
    // The band is inset 4.5 pixels at the top and half a pixel elsewhere so the antialiased edge
    // falls on pixel centres, leaving a small gap above it.
    band.addRoundedRect(QRectF(rect()).adjusted(0.5, 4.5, -0.5, -0.5), 5.5, 5.5);
    p.fillPath(band, tones::Band(palette()));
}

}  // namespace corvane
