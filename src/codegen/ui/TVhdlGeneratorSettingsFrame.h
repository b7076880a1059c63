#pragma once
/// The settings page of the VHDL generator in the project-settings dialog:
/// template and output paths with Browse buttons, the clock frequency and two
/// check boxes. The generator keeps its rules (`VhdlGeneratorSettings`) and
/// reaches the page only through `SettingsPanel`, by setting name.

#include "codegen/ui/TGeneratorSettingsFrame.h"

class TVhdlGeneratorSettingsFrame : public TGeneratorSettingsFrame {
    Q_OBJECT

public:
    explicit TVhdlGeneratorSettingsFrame(QWidget* parent = nullptr);
    ~TVhdlGeneratorSettingsFrame() override;

    /// The frame on the owner's widget, for `VhdlGenerator`'s panel factory.
    static SettingsPanel* create(PanelOwner owner);

    QLineEdit* FrequencyEdit;
    QCheckBox* GenerateCommentsBox;
    QCheckBox* OptimizeVariablesBox;
};
