/*
 * Runs the Save/Cancel bar for the settings pages the view shows. When the view shows a page at or
 * after PageId::Options, PageShown loads it once from the app's current settings and wires its
 * change handler to enable Save. The enabled state of Save doubles as the unsaved-changes flag
 * that ConfirmLeave checks through the view's leave guard. Saving hands a FooterSaveSteps to
 * SaveSettingsPage, which calls back for the start-up choice, the wait cursor, applying the page,
 * messages and refresh hooks. Cancel and a successful Save both go back to the view's last main
 * page.
 */
#include "settings_ui/save_footer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "common/ui/tones.h"
#include "host/app.h"
#include "host/settings_save.h"
#include "settings_ui/commit_settings.h"
#include "settings_ui/options_page.h"
#include "settings_ui/settings_messages.h"
#include "settings_ui/settings_page.h"

namespace corvane {

CSyslogToolsFooter::CSyslogToolsFooter(CCorvaneApp& app, CCorvaneView& view, Hooks hooks,
                                       QWidget* parent)
    : QWidget(parent), app_(app), view_(view), hooks_(std::move(hooks)) {
    setObjectName("toolsFooter");
    // With no navigate hook given, the footer drives the view itself, so Close can always call
    // hooks_.navigate.
    if (!hooks_.navigate) hooks_.navigate = [this](Command c) { view_.Navigate(c); };

    save_ = new QPushButton("Save", this);
    save_->setObjectName("saveButton");
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancelButton");
    for (QPushButton* b : {save_, cancel_}) b->setFixedSize(100, 25);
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
    // The view calls this guard before switching pages; a false result keeps the current page.
    view_.SetLeaveGuard([this](PageId, PageId) { return ConfirmLeave(); });
}

void CSyslogToolsFooter::PageShown(PageId id) {
    // Pages ordered before Options are not settings pages; resetting loaded_ makes the next
    // settings page shown load fresh.
    if (id < PageId::Options) {
        loaded_ = -1;
        return;
    }
    // Showing the page that is already open keeps its edits.
    if (loaded_ == static_cast<int>(id)) return;
    loaded_ = static_cast<int>(id);
    if (auto* page = dynamic_cast<ISettingsPage*>(view_.Page(id))) {
        page->SetChangedHandler([this] { save_->setEnabled(true); });
        QApplication::setOverrideCursor(Qt::WaitCursor);
        page->Load(*app_.settings.Get());
        QApplication::restoreOverrideCursor();
    }
    // Disabling Save after Load discards any change signal that filling the controls caused, so
    // only user edits enable it.
    save_->setEnabled(false);
}

namespace {

// The footer's side of a Save: the visible page, the wait cursor, the message
// boxes and the hooks.
class FooterSaveSteps : public ISettingsSaveSteps {
public:
    FooterSaveSteps(QWidget* parent, QWidget* page, const CSyslogToolsFooter::Hooks& hooks)
        : parent_(parent), widget_(page), hooks_(hooks) {}

    // Only the options page carries a start-up choice; any other page gives nullopt.
    std::optional<StartupChoice> Startup() const override {
        auto* options = dynamic_cast<CSyslogToolsOptions*>(widget_);
        if (!options) return std::nullopt;
        return StartupChoice{options->ChosenStartup(), options->ShownStartup()};
    }
    void Busy(bool on) override {
        if (on) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            QApplication::restoreOverrideCursor();
        }
    }
    // SaveVisiblePage builds these steps only for a widget that casts to ISettingsPage, so this
    // cast has already been checked.
    void ApplyPage(CCorvaneDoc& doc) override { dynamic_cast<ISettingsPage*>(widget_)->Apply(doc); }
    void StartupFailed(const std::vector<std::string>& problems) override {
        QString text;
        for (const std::string& p : problems)
            text += (text.isEmpty() ? "" : "\n\n") + QString::fromStdString(p);
        ShowSettingsMessage(parent_, QMessageBox::Warning, text);
    }
    void Committed(const CommitResult& result) override { ShowCommitResult(parent_, result); }
    void RefreshEvents() override {
        if (hooks_.refreshEvents) hooks_.refreshEvents();
    }
    void RefreshHome() override {
        if (hooks_.refreshHome) hooks_.refreshHome();
    }

private:
    QWidget* parent_;
    QWidget* widget_;
    // This is a reference to the footer's hooks, so the steps object lives only on the stack
    // inside SaveVisiblePage.
    const CSyslogToolsFooter::Hooks& hooks_;
};

}  // namespace

bool CSyslogToolsFooter::SaveVisiblePage() {
    QWidget* widget = view_.Page(view_.CurrentPage());
    // Having nothing to save counts as success, so ApplySettings still closes and ConfirmLeave
    // lets the view leave.
    if (!dynamic_cast<ISettingsPage*>(widget) || view_.CurrentPage() < PageId::Options) return true;
    FooterSaveSteps steps(this, widget, hooks_);
    const bool saved = SaveSettingsPage(app_, steps);
    if (saved) save_->setEnabled(false);
    return saved;
}

bool CSyslogToolsFooter::ApplySettings() {
    if (!SaveVisiblePage()) return false;
    Close();
    return true;
}

bool CSyslogToolsFooter::ConfirmLeave() {
    // A disabled Save means there are no unsaved edits, so leaving needs no question.
    if (!save_->isEnabled()) return true;
    switch (AskSettingsQuestion(
        this, "The changes on this page are not saved yet. Save them before leaving the page?",
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save)) {
        case QMessageBox::Save:
            return SaveVisiblePage();
        case QMessageBox::Discard:
            // Discard writes nothing; disabling Save lets the view leave without asking again.
            save_->setEnabled(false);
            return true;
        // Cancel, or closing the box, keeps the page and its edits.
        default:
            return false;
    }
}

void CSyslogToolsFooter::Close() {
    save_->setEnabled(false);  // Cancel discards: nothing left to ask about
    // Resetting loaded_ makes reopening the same page reload it from settings instead of keeping
    // the discarded edits.
    loaded_ = -1;
    hooks_.navigate(view_.LastMainPage());
}

void CSyslogToolsFooter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath band;
    // The 4.5 top inset leaves a gap above the band. The half-pixel insets keep the antialiased
    // edge inside the widget.
    band.addRoundedRect(QRectF(rect()).adjusted(0.5, 4.5, -0.5, -0.5), 5.5, 5.5);
    p.fillPath(band, tones::Band(palette()));
}

}  // namespace corvane
