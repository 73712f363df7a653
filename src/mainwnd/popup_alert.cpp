/*
 * Draws a fixed-size alert for one event and slides it up from below the bottom-right corner of
 * the work area. It holds there for a set number of seconds, then slides back down and deletes
 * itself. A phase variable drives this: Start moves from Idle to SlidingIn, and the slide timer
 * calls Step on each tick. The single-shot stay timer, the close box or the Dismiss all link call
 * Dismiss, and Step ends in Done, emitting finished before close. The window never takes focus.
 * SetMore can add a count of further events and a Dismiss all link.
 */
#include "mainwnd/popup_alert.h"

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

#include "common/ui/pictures.h"

namespace corvane {

namespace {

constexpr int kWidth = 280;
constexpr int kHeight = 262;
// The height of the coloured title band; paintEvent fills it and draws its dividing line.
constexpr int kBand = 25;
// The slide moves 10 pixels per 10 ms tick. A full slide of 265 pixels therefore takes 27 ticks,
// about 270 ms.
constexpr int kSlideStep = 10;
constexpr int kSlideMs = 10;

QFont Tahoma(int px, bool bold = false, bool underline = false) {
    QFont f("Tahoma");
    f.setPixelSize(px);
    f.setBold(bold);
    f.setUnderline(underline);
    return f;
}

// Splits a 0xRRGGBB value into its three channels; bits above the low 24 are ignored.
QColor FromRgb(uint32_t rgb) {
    return QColor((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff);
}

}  // namespace

// The 21 x 21 close box on the band; brighter while the pointer is over it.
class CPopupCloseButton : public QWidget {
public:
    explicit CPopupCloseButton(QWidget* parent) : QWidget(parent) {
        setObjectName("popupClose");
        setFixedSize(21, 21);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setToolTip("Close");
    }
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Enter and leave events only repaint, and this read of underMouse then picks the brighter
        // or the dimmer look.
        const bool hover = underMouse();
        p.setPen(QPen(QColor(255, 255, 255, hover ? 255 : 200), 1));
        p.setBrush(QColor(255, 255, 255, hover ? 90 : 30));
        p.drawRoundedRect(QRectF(0.5, 0.5, 20, 20), 3, 3);
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6.5, 6.5), QPointF(14.5, 14.5));
        p.drawLine(QPointF(14.5, 6.5), QPointF(6.5, 14.5));
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The click fires only if the release lands inside the box, so pressing and then dragging
        // off cancels it.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick)
            onClick();
    }
};

CSyslogPopup::CSyslogPopup(const PopupEvent& ev, int seconds, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus),
      event_(ev),
      seconds_(seconds),
      band_(FromRgb(PopupLevelColor(ev.level))) {
    setObjectName("popupAlert");
    setWindowTitle("Nostrelle Corvane Alert");
    // Together with the Tool and WindowDoesNotAcceptFocus flags, this lets the popup appear
    // without taking focus from the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing deletes the object, so a holder must drop its pointer once finished() is emitted.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kWidth, kHeight);

    auto* title = new QLabel("Nostrelle Corvane Alert", this);
    title->setObjectName("popupTitle");
    title->setFont(Tahoma(16, true));
    title->setStyleSheet("color: white; background: transparent;");
    title->setGeometry(8, 3, kWidth - 40, 20);
    // White stays readable on the light amber band with a soft dark edge.
    auto* shadow = new QGraphicsDropShadowEffect(title);
    shadow->setOffset(1, 1);
    shadow->setBlurRadius(2);
    shadow->setColor(QColor(0, 0, 0, 110));
    title->setGraphicsEffect(shadow);

    auto* close = new CPopupCloseButton(this);
    close->move(kWidth - 23, 2);
    close->onClick = [this] { Dismiss(); };

    auto* icon = new QLabel(this);
    icon->setObjectName("popupIcon");
    icon->setPixmap(pictures::Shield(ev.level, 32));
    icon->setGeometry(14, 40, 32, 32);

    auto* word = new QLabel(QString::fromStdString(ev.severityWord), this);
    word->setObjectName("popupSeverity");
    word->setFont(Tahoma(16, true));
    word->setStyleSheet("color: #000080; background: transparent;");
    word->setGeometry(56, 46, kWidth - 70, 22);

    auto* details = new QPlainTextEdit(this);
    details->setObjectName("popupDetails");
    details->setReadOnly(true);
    details->setFocusPolicy(Qt::NoFocus);
    details->setFont(Tahoma(13));
    details->setStyleSheet("QPlainTextEdit { color: #535353; background: white; border: none; }");
    // Windows-style line ends become single newlines before display.
    details->setPlainText(QString::fromStdString(PopupDetailsText(ev)).replace("\r\n", "\n"));
    // The details fill from y 80 down to 40 pixels above the bottom, which leaves room for the
    // learn-more row: 262 - 80 - 40 = 142 pixels tall.
    details->setGeometry(14, 80, kWidth - 28, kHeight - 80 - 40);

    auto* info = new QLabel(this);
    info->setPixmap(pictures::AppIcon().pixmap(16, 16));
    info->setGeometry(14, kHeight - 32, 16, 16);
    auto* link = new QLabel(this);
    link->setObjectName("popupLearnMore");
    link->setTextFormat(Qt::RichText);
    link->setText(
        "<a href=\"more\" style=\"color:#000080; text-decoration:underline;\">"
        "Learn more about this event...</a>");
    link->setFont(Tahoma(13));
    link->setStyleSheet("background: transparent;");
    link->setFocusPolicy(Qt::NoFocus);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    link->setGeometry(36, kHeight - 33, kWidth - 50, 18);
    // The link's href is not checked; any activation simply emits learnMoreClicked.
    connect(link, &QLabel::linkActivated, this, &CSyslogPopup::learnMoreClicked);

    slide_.setInterval(kSlideMs);
    connect(&slide_, &QTimer::timeout, this, &CSyslogPopup::Step);
    // stay_ is started by Step when the slide-in ends, with seconds_ converted to milliseconds.
    stay_.setSingleShot(true);
    connect(&stay_, &QTimer::timeout, this, &CSyslogPopup::Dismiss);
}

void CSyslogPopup::SetMore(size_t more) {
    // A count of zero leaves the layout unchanged. Otherwise the details shrink to 262 - 80 - 62 =
    // 120 pixels, so the count row fits at y 206.
    if (more == 0) return;
    auto* details = findChild<QPlainTextEdit*>("popupDetails");
    details->setGeometry(14, 80, kWidth - 28, kHeight - 80 - 62);
    auto* count = new QLabel(QString("%1 more events").arg(static_cast<qulonglong>(more)), this);
    count->setObjectName("popupMore");
    count->setFont(Tahoma(13, true));
    count->setStyleSheet("color: #000080; background: transparent;");
    count->setGeometry(14, kHeight - 56, 150, 18);
    auto* all = new QLabel(this);
    all->setObjectName("popupDismissAll");
    all->setTextFormat(Qt::RichText);
    all->setText(
        "<a href=\"all\" style=\"color:#000080; text-decoration:underline;\">Dismiss all</a>");
    all->setFont(Tahoma(13));
    all->setStyleSheet("background: transparent;");
    all->setFocusPolicy(Qt::NoFocus);
    all->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    all->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    all->setGeometry(kWidth - 110, kHeight - 56, 96, 18);
    // The signal goes out before this popup starts sliding away, so a receiver can clear the other
    // popups while this one ends the usual way.
    connect(all, &QLabel::linkActivated, this, [this] {
        emit dismissAllClicked();
        Dismiss();
    });
}

QRect CSyslogPopup::Area() const {
    QScreen* screen = QGuiApplication::primaryScreen();
    // When there is no primary screen, a 1024 x 768 area at the origin is used.
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

void CSyslogPopup::Start() {
    // Only an Idle popup starts; calling Start while it is sliding or staying does nothing.
    if (phase_ != Phase::Idle) return;
    phase_ = Phase::SlidingIn;
    offset_ = 0;
    const QRect a = Area();
    // The popup starts just below the work area's bottom edge, one pixel in from the right.
    move(a.x() + a.width() - width() - 1, a.bottom() + 1);
    show();  // without activation: WA_ShowWithoutActivating, WindowDoesNotAcceptFocus
    raise();
    slide_.start();
}

void CSyslogPopup::Dismiss() {
    // Once sliding out has begun, further calls are ignored, for example the stay timer firing
    // after the close box. A dismiss during the slide-in reverses from the current offset.
    if (phase_ == Phase::SlidingOut || phase_ == Phase::Done) return;
    stay_.stop();
    phase_ = Phase::SlidingOut;
    slide_.start();
}

void CSyslogPopup::Step() {
    const QRect a = Area();
    // full is the height plus 3, so 265 for a 262-pixel window. At that offset the top sits at
    // bottom - 261, which puts the last row on the work area's bottom.
    const int full = height() + 3;
    if (phase_ == Phase::SlidingIn) {
        // The cap means the last step is short: from 260 it moves only 5 pixels, to 265.
        offset_ = std::min(offset_ + kSlideStep, full);
        if (offset_ >= full) {
            slide_.stop();
            phase_ = Phase::Staying;
            stay_.start(seconds_ * 1000);
        }
    } else if (phase_ == Phase::SlidingOut) {
        offset_ -= kSlideStep;
        if (offset_ <= 0) {
            slide_.stop();
            phase_ = Phase::Done;
            // finished is emitted after hiding and before close. With WA_DeleteOnClose set, close
            // schedules the deletion.
            hide();
            emit finished();
            close();
            return;
        }
    }
    // One pixel off the right edge; the last step rests on the bottom of the work area.
    move(a.x() + a.width() - width() - 1, a.bottom() + 1 - offset_ + 3);
}

void CSyslogPopup::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    // The background is a vertical gradient drawn one line per row, and integer division truncates
    // each channel. In a 262-pixel window, red runs from 30 on the top row to 30 + 53 * 261 / 262
    // = 82 on the last row.
    for (int i = 0; i < h; ++i) {
        p.setPen(QColor(30 + 53 * i / h, 130 + 54 * i / h, 220 + 27 * i / h));
        p.drawLine(0, i, w, i);
    }
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    // The white panel is inset 5 pixels at the sides and bottom and starts at y 32, below the
    // band. The half-pixel coordinates keep the 1-pixel grey outline sharp.
    panel.addRoundedRect(QRectF(5.5, 32.5, w - 11, h - 38), 3, 3);
    p.fillPath(panel, Qt::white);
    p.setPen(QColor(193, 193, 193));
    p.drawPath(panel);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The band and its dividing line at y 25 are drawn with antialiasing off, so their edges stay
    // crisp.
    p.fillRect(0, 0, w, kBand, band_);
    p.setPen(band_.darker(130));
    p.drawLine(0, kBand, w, kBand);
}

}  // namespace corvane
