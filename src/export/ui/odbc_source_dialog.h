#pragma once

#include <QDialog>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace corvane {

class SecretInput;

// The data-source step of the export page: pick an installed unixODBC
// driver or a configured data source, fill the keywords (server kind) or
// pick a SQLite file (local kind), test the connection, and keep the full
// connection text that the export opens.
class OdbcSourceDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Server, LocalFile };
    OdbcSourceDialog(Kind kind, const std::string& location, QWidget* parent = nullptr);
    ~OdbcSourceDialog() override;

    // Tests the connection (off the window's thread); on success stores the
    // text and closes, otherwise says "Failed open database, ...".
    void accept() override;
    // The connection text to store, set once OK succeeded.
    const std::string& Location() const { return location_; }
    // The text the fields make now (password included).
    std::string ConnectionText() const;

private:
    void FillDrivers();
    void SourceChosen();
    void Test(bool thenAccept);
    void SetBusy(bool busy);

    Kind kind_;
    std::string original_;
    std::string location_;
    QComboBox* source_ = nullptr;
    QComboBox* driver_;
    QLineEdit* server_ = nullptr;
    QLineEdit* port_ = nullptr;
    QLineEdit* database_;
    QLineEdit* user_ = nullptr;
    SecretInput* password_ = nullptr;
    QPushButton* test_;
    QPushButton* ok_;
    QLabel* status_;
    bool busy_ = false;
};

}  // namespace corvane
