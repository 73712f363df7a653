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

// Takes the events out of app.popupQueue one at a time on the GUI thread:
// plays the sound and shows the alert for the ticked severities. The next
// entry waits until the current alert is gone, so alerts come one after
// another and a sound plays only when its event is reached.
class CSyslogThreadPopup : public QObject {
    Q_OBJECT
public:
    explicit CSyslogThreadPopup(CCorvaneApp& app, QObject* parent = nullptr);
    ~CSyslogThreadPopup() override;

    void Start();
    CSyslogPopup* CurrentAlert() const { return current_; }
    // Called with each sound file played; tests watch it.
    void SetSoundObserver(std::function<void(const QString&)> observer) {
        soundObserver_ = std::move(observer);
    }

signals:
    void alertShown(corvane::CSyslogPopup* alert);

private:
    void Poll();
    void Handle(const std::string& entry);
    void PlaySound(const QString& file);

    CCorvaneApp& app_;
    QTimer poll_;
    QPointer<CSyslogPopup> current_;
    QSoundEffect* sound_ = nullptr;
    std::function<void(const QString&)> soundObserver_;
};

}  // namespace corvane
