/*
 * Shows a fixed-size frameless splash that paints its own picture and runs the given work once,
 * after the splash is first shown. The work runs on the GUI thread from a timer, and the dialog is
 * accepted only once at least 700 ms have passed since the work began.
 */
#include "mainwnd/splash.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>

#include "common/ui/pictures.h"

namespace corvane {

CMainSplash::CMainSplash(std::function<void()> work, QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint), work_(std::move(work)) {
    setObjectName("splash");
    setWindowTitle("Loading...");
    setFixedSize(400, 160);
    // The wait cursor stays until just before the dialog is accepted.
    setCursor(Qt::WaitCursor);
}

void CMainSplash::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // started_ makes the work run only once, even if the dialog is hidden and shown again.
    if (started_) return;
    started_ = true;
    // Give the splash a moment to be painted before the work blocks the thread.
    QTimer::singleShot(60, this, [this] {
        QElapsedTimer shown;
        shown.start();
        if (work_) work_();
        // A short look at the splash even when loading is instant.
        const qint64 rest = std::max<qint64>(0, 700 - shown.elapsed());
        // Example: work that takes 200 ms leaves 500 ms more of splash; work that takes 900 ms
        // gives 0, so the dialog closes on the next timer turn.
        QTimer::singleShot(static_cast<int>(rest), this, [this] {
            unsetCursor();
            accept();
        });
    });
}

void CMainSplash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const int w = width(), h = height();
    // The left 150 px are one flat colour and the gradient starts there, so the icon sits on an
    // even background.
    p.fillRect(rect(), QColor(30, 130, 220));
    QLinearGradient g(150, 0, w, 0);
    g.setColorAt(0, QColor(30, 130, 220));
    g.setColorAt(1, QColor(83, 184, 247));
    p.fillRect(QRect(150, 0, w - 150, h), g);
    p.setPen(QColor(8, 56, 127));
    // Shrinking the rectangle by one pixel on the right and bottom keeps the border's outer line
    // inside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    p.drawPixmap(34, 40, pictures::AppIcon().pixmap(64, 64));
    // A plain sans face: named display faces fall back to symbol fonts on
    // desktops that lack them.
    QFont maker;
    maker.setStyleHint(QFont::SansSerif);
    maker.setPixelSize(26);
    maker.setWeight(QFont::Black);
    maker.setItalic(true);
    p.setFont(maker);
    p.setPen(QColor(235, 240, 248));
    p.drawText(QRect(120, 26, 260, 34), Qt::AlignLeft | Qt::AlignVCenter, "Nostrelle");
    QFont product("Arial");
    product.setPixelSize(34);
    product.setBold(true);
    p.setFont(product);
    p.setPen(QColor(235, 40, 0));
    p.drawText(QRect(120, 56, 260, 42), Qt::AlignLeft | Qt::AlignVCenter, "Corvane");

    QFont loading("Arial");
    loading.setPixelSize(16);
    loading.setBold(true);
    p.setFont(loading);
    p.setPen(Qt::white);
    p.drawText(QRect(16, h - 46, w - 32, 20), Qt::AlignLeft | Qt::AlignVCenter, "Loading...");
    QFont detail("Tahoma");
    detail.setPixelSize(13);
    p.setFont(detail);
    p.setPen(QColor(0xf0, 0xf0, 0xf0));
    p.drawText(QRect(16, h - 26, w - 32, 18), Qt::AlignLeft | Qt::AlignVCenter,
               "Loading Corvane...");
}

}  // namespace corvane
