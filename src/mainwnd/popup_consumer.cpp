#include "mainwnd/popup_consumer.h"

#include <QSoundEffect>
#include <QUrl>

#include "host/app.h"
#include "mainwnd/popup_alert.h"
#include "reports/ui/report_event_dialog.h"

namespace corvane {

namespace {
// The queue is a cheap check under a mutex; a short poll keeps the alert
// close to the event without a wake-up per millisecond.
constexpr int kPollMs = 20;
}  // namespace

CSyslogThreadPopup::CSyslogThreadPopup(CCorvaneApp& app, QObject* parent)
    : QObject(parent), app_(app) {
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &CSyslogThreadPopup::Poll);
}

CSyslogThreadPopup::~CSyslogThreadPopup() {
    if (current_) delete current_.data();
}

void CSyslogThreadPopup::Start() {
    poll_.start();
}

void CSyslogThreadPopup::Poll() {
    // The queue is drained even while an alert shows, so it never grows.
    while (std::optional<EventRecord> event = app_.popupQueue.Pop()) Handle(std::move(*event));
    if (!current_ && !backlog_.Empty()) ShowNext();
}

void CSyslogThreadPopup::Handle(EventRecord event) {
    SettingsSnapshot settings = app_.settings.Get();
    PopupEvent ev = MakePopupEvent(std::move(event), *settings);
    const PopupDecision decision = DecidePopup(ev, *settings);
    if (decision.showAlert) {
        backlog_.Add(std::move(ev), decision.playSound);  // its sound comes with its alert
    } else if (decision.playSound) {
        PlaySound(QString::fromStdString(settings->soundFile));
    }
}

void CSyslogThreadPopup::ShowNext() {
    SettingsSnapshot settings = app_.settings.Get();
    PopupBacklog::Next next = backlog_.Take();
    if (next.playSound) PlaySound(QString::fromStdString(settings->soundFile));
    if (settings->popupSeconds == 0) return;  // switched off meanwhile

    auto* alert = new CSyslogPopup(next.event, settings->popupSeconds);
    alert->SetMore(next.more);
    current_ = alert;
    connect(alert, &CSyslogPopup::learnMoreClicked, this, [alert] {
        const PopupEvent& e = alert->Event();
        auto* details = new CSyslogReportsEvent(QString::fromStdString(e.dateText), e.record);
        details->setAttribute(Qt::WA_DeleteOnClose);
        details->show();
    });
    connect(alert, &CSyslogPopup::dismissAllClicked, this, [this] {
        while (app_.popupQueue.Pop()) {
        }
        backlog_.Clear();
    });
    // The next alert follows as soon as this one is gone.
    connect(alert, &CSyslogPopup::finished, this, [this] {
        current_ = nullptr;
        QTimer::singleShot(0, this, &CSyslogThreadPopup::Poll);
    });
    alert->Start();
    emit alertShown(alert);
}

void CSyslogThreadPopup::PlaySound(const QString& file) {
    if (soundObserver_) soundObserver_(file);
    if (!sound_) sound_ = new QSoundEffect(this);
    // A file that cannot be played stays silent; there is no default sound.
    sound_->setSource(QUrl::fromLocalFile(file));
    sound_->play();
}

}  // namespace corvane
