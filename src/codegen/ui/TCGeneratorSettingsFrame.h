#pragma once
/// The settings page of the C-family generator in the project-settings
/// dialog: template and output paths with Browse buttons, the sample time
/// and three check boxes. It shows what the generator loads and hands back
/// what the user typed; the generator keeps its rules (`CGeneratorSettings`)
/// and reaches the page only through `SettingsPanel`, by setting name.

#include "codegen/ui/TGeneratorSettingsFrame.h"

class TCGeneratorSettingsFrame : public TGeneratorSettingsFrame {
    Q_OBJECT

public:
    explicit TCGeneratorSettingsFrame(QWidget* parent = nullptr);
    ~TCGeneratorSettingsFrame() override;

    /// The frame on the owner's widget, for `CGenerator`'s panel factory.
    static SettingsPanel* create(PanelOwner owner);

    QLineEdit* SampleTimeEdit;
    QCheckBox* JavaSyntaxBox;
    QCheckBox* GenerateCommentsBox;
    QCheckBox* OptimizeVariablesBox;
};
