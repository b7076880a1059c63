#pragma once
/// What the generators' settings pages share: the template and output paths
/// with their Browse buttons, one number (the C family's sample time, the
/// VHDL clock frequency) and a column of check boxes, each control tied to
/// the setting name the generator asks the page for (`SettingsPanel`). A
/// generator's page is a `GeneratorPage` description; the controls are placed
/// as the pages were designed (pixels at 96 dpi, on a frame 442 wide), and the
/// path rows keep to the right edge when the page grows.
///
/// The frame is owned by the widget it was created on. A path chosen with
/// Browse below the project folder is shown relative to it.

#include "compiler/CodeGenerator.h"

#include <QFrame>

#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;

/// One generator's settings page.
struct GeneratorPage {
    const char* objectName;
    const char* templateFilter;
    const char* outputFilter;
    const char* templateKey;
    const char* outputKey;
    /// The number row: its caption, the caption's designed width, its edit
    /// and where the edit sits at the least and after the caption.
    struct Number {
        const char* caption;
        int captionWidth;
        const char* editName;
        const char* key;
        int editX;
        int gap;
        const char* initialText;
    } number;
    struct Box {
        const char* name;
        const char* caption;
        int width;
        const char* key;
    };
    /// From the top, 16 pixels apart.
    std::vector<Box> boxes;
};

class TGeneratorSettingsFrame : public QFrame, public SettingsPanel {
    Q_OBJECT

public:
    TGeneratorSettingsFrame(const GeneratorPage& page, QWidget* parent);
    ~TGeneratorSettingsFrame() override;

    void setProjectFolder(const std::string& folder) override { m_projectFolder = folder; }
    const std::string& getProjectFolder() const { return m_projectFolder; }
    std::string getText(const std::string& name) const override;
    void setText(const std::string& name, const std::string& text) override;
    bool isChecked(const std::string& name) const override;
    void setChecked(const std::string& name, bool checked) override;
    /// Whether the number box's whole text is a number, 0 or more (the
    /// generators read it like strtod, so anything else would be a silent 0).
    bool numberIsValid() const;
    /// The number box's caption, "Sample Time (s)".
    const std::string& numberCaption() const { return m_numberCaption; }
    QLineEdit* numberBox() const { return numberEdit(); }

    QLineEdit* TemplateFileEdit;
    QPushButton* TemplateFileBrowseButton;
    QLineEdit* OutputFileEdit;
    QPushButton* OutputFileBrowseButton;

protected:
    void resizeEvent(QResizeEvent* event) override;
    QLineEdit* numberEdit() const { return m_edits.back().second; }
    /// The check box of the page's description at `index`.
    QCheckBox* boxAt(std::size_t index) const { return m_boxes.at(index).second; }

private:
    /// `emptyStart` is where the dialog starts while the box is empty (a folder ends in "/").
    void browse(QLineEdit* edit, const char* title, const char* filter, bool save, const std::string& emptyStart);
    QLineEdit* edit(const std::string& name) const;
    QCheckBox* box(const std::string& name) const;

    std::vector<std::pair<std::string, QLineEdit*>> m_edits;
    std::vector<std::pair<std::string, QCheckBox*>> m_boxes;
    std::string m_projectFolder;
    std::string m_numberCaption;
};
