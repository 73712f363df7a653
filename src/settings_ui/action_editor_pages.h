#pragma once

#include <string>
#include <vector>

#include "settings_ui/property_sheet.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace corvane {

class SecretInput;

// The three command pages of the action editor. Each edits one command text
// of the editor; Accept validates and replaces it.

class CSyslogToolsActionCmdRun : public SheetPage {
    Q_OBJECT
public:
    CSyslogToolsActionCmdRun(std::string& text, QWidget* parent = nullptr);
    bool Accept() override;

private:
    std::string& text_;
    QLineEdit* command_;
    QLineEdit* parameters_;
    QLineEdit* user_;
    QLineEdit* domain_;
    SecretInput* password_;
};

class CSyslogToolsActionCmdEmail : public SheetPage {
    Q_OBJECT
public:
    CSyslogToolsActionCmdEmail(std::string& text, QWidget* parent = nullptr);
    bool Accept() override;

private:
    std::string& text_;
    class RecipientsBox* box_;
};

class CSyslogToolsActionCmdSet : public SheetPage {
    Q_OBJECT
public:
    CSyslogToolsActionCmdSet(std::string& text, QWidget* parent = nullptr);
    bool Accept() override;

private:
    std::string& text_;
    QComboBox* type_;
    QLineEdit* source_;
    QTextEdit* description_;
};

// The recipients box, "Add Recipient" and the list of the e-mail command
// page and the e-mail test page; new addresses go first.
class RecipientsBox : public QWidget {
    Q_OBJECT
public:
    // `ignoreCase`: an address differing only in letter case counts as present.
    RecipientsBox(bool ignoreCase, QWidget* parent = nullptr);
    void SetRows(const std::vector<std::string>& rows);
    std::vector<std::string> Rows() const;

signals:
    void edited();

private:
    bool ignoreCase_;
    QLineEdit* address_;
    QPushButton* add_;
    QListWidget* list_;
};

}  // namespace corvane
