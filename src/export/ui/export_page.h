#pragma once

#include <QScrollArea>

#include "export/export_settings.h"
#include "settings_ui/settings_page.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace corvane {

// The export page: file export (format, interval, folder) and database
// export (server or local file, interval, connection text). Save applies it.
class CSyslogToolsExport : public QScrollArea, public ISettingsPage {
    Q_OBJECT
public:
    explicit CSyslogToolsExport(QWidget* parent = nullptr);

    void Load(const CCorvaneDoc& doc) override;
    void Apply(CCorvaneDoc& doc) override;
    ExportValues Values() const;

    // The database "Browse...": the data-source dialog for the ticked kind.
    void ConfigureDataSource();

private:
    struct Section {
        QCheckBox* check = nullptr;
        QRadioButton* first = nullptr;
        QRadioButton* second = nullptr;
        QSpinBox* interval = nullptr;
        QLineEdit* location = nullptr;
        QPushButton* browse = nullptr;
        QList<QWidget*> labels;
    };
    QWidget* BuildSection(Section& s, bool text, QWidget* parent);
    void SetSection(Section& s, bool on);
    void Changed();

    bool loading_ = false;
    Section text_;
    Section db_;
    std::string dbSecretLocation_;  // the stored text, whose password the box masks
};

}  // namespace corvane
