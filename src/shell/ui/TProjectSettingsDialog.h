#pragma once
/// The modal "Project Settings" dialog: the simulation's top-level node and
/// sample time, the code generator with its own settings page, the
/// code-generation top-level node and the post-generate command. Made once
/// and reused: `setup` fills it from a project; OK and Apply store, Cancel
/// stores nothing more. OK stays open when a node name was refused, so the
/// user can mend it. The rules live in `ProjectSettingsModel`.
///
/// Each generator of the compiler gets a page "TS" + n in the generator
/// group, holding its settings frame "CG" + n (n = its item in the list,
/// from 1; page 0 is the empty page of "None").

#include "shell/ProjectSettingsModel.h"

#include <QDialog>

class CodeGenerator;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;

class TProjectSettingsDialog : public QDialog {
    Q_OBJECT

public:
    explicit TProjectSettingsDialog(QWidget* parent = nullptr);

    void setup(Project& project, Compiler& compiler, Library& library);
    /// 0 the simulation page, 1 the code-generation page; others do nothing.
    void showPage(int page);
    /// Stores the settings; false when a node name was refused.
    bool apply();
    const ProjectSettingsModel& model() const { return m_model; }

    QTabWidget* PageControl;
    QComboBox* SimulatorTopLevelBox;
    QLineEdit* SampleTimeEdit;
    QComboBox* CodeGeneratorBox;
    QComboBox* CodeGenTopLevelBox;
    QGroupBox* CodeGeneratorGroup;
    QStackedWidget* CodeGenPageControl;
    QLineEdit* CommandEdit;
    QPushButton* CommandBrowseButton;
    QPushButton* OkButton;
    QPushButton* ApplyButton;
    QPushButton* CancelButton;

private:
    void addCodeGenerator(CodeGenerator& generator);
    void fillNodeList(QComboBox* box);
    void CodeGeneratorBoxChange(int index);
    void OkButtonClick();
    void CommandBrowseButtonClick();
    void read();

    ProjectSettingsModel m_model;
};
