#pragma once

#include <QTimer>
#include <QWidget>

#include "monitor/popup_rules.h"

class QLabel;
class QPlainTextEdit;

namespace corvane {

class CPopupCloseButton;

// "Nostrelle Corvane Alert": a small window that slides up at the bottom
// right of the work area, stays `seconds`, then slides away. It never takes
// the keyboard focus from the user's work. Emits finished() once it is gone.
class CSyslogPopup : public QWidget {
    Q_OBJECT
public:
    CSyslogPopup(const PopupEvent& ev, int seconds, QWidget* parent = nullptr);

    // Starts the slide in; the stay and the slide out follow by themselves.
    void Start();
    // Slides away now (the close button).
    void Dismiss();
    // This alert stands for `more` other events too: says so and offers
    // "Dismiss all".
    void SetMore(size_t more);
    QColor BandColor() const { return band_; }
    const PopupEvent& Event() const { return event_; }

signals:
    void finished();
    void learnMoreClicked();
    void dismissAllClicked();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    enum class Phase { Idle, SlidingIn, Staying, SlidingOut, Done };
    void Step();
    QRect Area() const;

    PopupEvent event_;
    int seconds_;
    QColor band_;
    Phase phase_ = Phase::Idle;
    int offset_ = 0;  // pixels of the window above the bottom of the area
    QTimer slide_;
    QTimer stay_;
};

}  // namespace corvane
