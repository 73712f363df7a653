#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

#include "mainwnd/popup_alert.h"
#include "monitor/popup_rules.h"

class QSoundEffect;

namespace corvane {

class CCorvaneApp;

// Takes the events out of app.popupQueue on the GUI thread: plays the sound
// and shows the alert for the ticked severities. Alerts come one after
// another, each sound with its alert; a backlog of more alerts than a few
// becomes one alert for all of them (PopupBacklog), which can dismiss all.
class CSyslogThreadPopup : public QObject {
    Q_OBJECT
public:
    explicit CSyslogThreadPopup(CCorvaneApp& app, QObject* parent = nullptr);
    ~CSyslogThreadPopup() override;

    void Start();
    CSyslogPopup* CurrentAlert() const { return current_; }
    size_t Waiting() const { return backlog_.Size(); }
    // Called with each sound file played; tests watch it.
    void SetSoundObserver(std::function<void(const QString&)> observer) {
        soundObserver_ = std::move(observer);
    }

signals:
    void alertShown(corvane::CSyslogPopup* alert);

private:
    void Poll();
    void Handle(EventRecord event);
    void ShowNext();
    void PlaySound(const QString& file);

    CCorvaneApp& app_;
    QTimer poll_;
    QPointer<CSyslogPopup> current_;
    PopupBacklog backlog_;
    QSoundEffect* sound_ = nullptr;
    std::function<void(const QString&)> soundObserver_;
};

}  // namespace corvane
