#pragma once

#include <QDialog>
#include <string>

namespace corvane {

// "About Corvane": version and the warranty disclaimer.
class CAboutDialog : public QDialog {
    Q_OBJECT
public:
    CAboutDialog(const std::string& version, QWidget* parent = nullptr);
};

}  // namespace corvane
