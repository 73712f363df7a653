#pragma once

#include <QLineEdit>
#include <string>

namespace corvane {

// A password box that never holds a stored password: it shows a stand-in
// while untouched, and Secret() then gives the stored one back unchanged.
// Once edited, the box holds what the user typed (the stand-in dropped).
class SecretInput : public QLineEdit {
    Q_OBJECT
public:
    explicit SecretInput(QWidget* parent = nullptr);

    void SetStored(const std::string& stored);
    std::string Secret() const;
    bool Touched() const { return touched_; }

protected:
    void focusInEvent(QFocusEvent* event) override;

private:
    std::string stored_;
    bool touched_ = false;
};

}  // namespace corvane
