/*
 * Creates every page except Home, plus the shared Tools footer, and hands them to the frame's
 * view. Each page gets only what it needs: the app, the events model, the data folder, or
 * callbacks. The callbacks capture the frame by reference, so the frame must outlive the pages.
 */
#include "mainwnd/page_slots.h"

#include "export/ui/export_page.h"
#include "forward/ui/forwarding_page.h"
#include "host/app.h"
#include "mainwnd/main_frame.h"
#include "mainwnd/stored_events_sync.h"
#include "monitor/ui/events_model.h"
#include "monitor/ui/events_page.h"
#include "monitor/ui/home_page.h"
#include "reports/ui/reports_page.h"
#include "settings_ui/actions_page.h"
#include "settings_ui/options_page.h"
#include "settings_ui/save_footer.h"
#include "settings_ui/tools_index_page.h"

namespace corvane {

void InstallPages(CMainFrame& frame) {
    CCorvaneApp& app = frame.App();
    CCorvaneView* view = frame.View();
    // Pages that delete stored events report them here, so the counters and
    // the events list follow.
    auto* deletions = new StoredEventsSync(app, frame.Events(), &frame);

    // Pages navigate through the frame rather than the view, so Help, Open and Shutdown reach the
    // frame's own handling.
    view->SetPage(PageId::Scan,
                  new CSyslogScanDlg(
                      app, frame.Events(), [&frame](Command c) { frame.Navigate(c); }, view));
    // The date format is read on each call, so a changed setting takes effect without rebuilding
    // the page.
    view->SetPage(
        PageId::Reports,
        new CSyslogReportsDlg(
            {app.dataFolder, [&app] { return app.settings.Get()->dateTimeFormat; }, deletions},
            view));
    view->SetPage(PageId::Tools,
                  new CSyslogToolsDlg([&frame](Command c) { frame.Navigate(c); }, view));
    view->SetPage(PageId::Options, new CSyslogToolsOptions(app, view));
    view->SetPage(PageId::Actions, new CSyslogToolsActions(app, view));
    view->SetPage(PageId::Export, new CSyslogToolsExport(view));
    view->SetPage(PageId::Forwarding, new CSyslogToolsForward(app.dataFolder, view));
    view->SetFooter(new CSyslogToolsFooter(
        app, *view,
        {[&frame](Command c) { frame.Navigate(c); }, [&frame] { frame.Events().RefreshDates(); },
         [&frame] {
             if (frame.HomePage()) frame.HomePage()->RefreshHomePage();
         }},
        view));
}

}  // namespace corvane
