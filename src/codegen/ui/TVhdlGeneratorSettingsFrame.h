#pragma once
/// The settings page of the VHDL generator in the project-settings dialog:
/// template and output paths with Browse buttons, the clock frequency in MHz
/// and two check boxes. It shows what the generator loads and hands back what
/// the user typed; the generator keeps its rules (`VhdlGeneratorSettings`)
/// and reaches the page only through `SettingsPanel`, by setting name.
///
/// The frame is owned by the widget it was created on. A path chosen with
/// Browse below the project folder is shown relative to it.

#include "compiler/CodeGenerator.h"

#include <QFrame>

#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

class TVhdlGeneratorSettingsFrame : public QFrame, public SettingsPanel {
    Q_OBJECT

public:
    explicit TVhdlGeneratorSettingsFrame(QWidget* parent = nullptr);
    ~TVhdlGeneratorSettingsFrame() override;

    void setProjectFolder(const std::string& folder) override { m_projectFolder = folder; }
    const std::string& getProjectFolder() const { return m_projectFolder; }
    std::string getText(const std::string& name) const override;
    void setText(const std::string& name, const std::string& text) override;
    bool isChecked(const std::string& name) const override;
    void setChecked(const std::string& name, bool checked) override;

    /// The frame on the owner's widget, for `VhdlGenerator`'s panel factory.
    static SettingsPanel* create(PanelOwner owner);

    QLineEdit* TemplateFileEdit;
    QPushButton* TemplateFileBrowseButton;
    QLineEdit* OutputFileEdit;
    QPushButton* OutputFileBrowseButton;
    QLineEdit* FrequencyEdit;
    QCheckBox* GenerateCommentsBox;
    QCheckBox* OptimizeVariablesBox;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void TemplateFileBrowseButtonClick();
    void OutputFileBrowseButtonClick();
    QLineEdit* edit(const std::string& name) const;
    QCheckBox* box(const std::string& name) const;

    std::string m_projectFolder;
};
