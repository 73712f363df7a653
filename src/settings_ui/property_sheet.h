#pragma once

#include <QDialog>
#include <QWidget>
#include <functional>

class QPushButton;

namespace corvane {

// One page of a property sheet. Accept runs on the sheet's OK and Apply: it
// validates and takes the page's values (the e-mail pages save them);
// false keeps the sheet open (the page has shown why).
class SheetPage : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual bool Accept() = 0;

signals:
    // Enables the sheet's Apply button.
    void modified();
};

// A modal sheet with one page tab and OK, Cancel and, when asked, Apply
// (enabled by the page's modified(), doing what OK does without closing).
class PropertySheet : public QDialog {
    Q_OBJECT
public:
    PropertySheet(const QString& title, const QString& caption, SheetPage* page, bool withApply,
                  QWidget* parent = nullptr);

    void accept() override;
    SheetPage* Page() const { return page_; }
    QPushButton* ApplyButton() const { return apply_; }

private:
    SheetPage* page_;
    QPushButton* apply_ = nullptr;
};

}  // namespace corvane
