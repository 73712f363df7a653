#pragma once

#include <QWidget>
#include <functional>

namespace corvane {

enum class Command;

// "Tools and Settings": links to the options, actions and export pages.
class CSyslogToolsDlg : public QWidget {
    Q_OBJECT
public:
    using Navigator = std::function<void(Command)>;
    explicit CSyslogToolsDlg(Navigator navigate, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Navigator navigate_;
};

}  // namespace corvane
