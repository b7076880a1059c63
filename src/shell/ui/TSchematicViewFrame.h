#pragma once
/// A document tab that shows a schematic as it is drawn on paper, without
/// editing: what an opened schematic gets until the schematic editor tab
/// takes its place in the main window's frame factory.

#include "foundation/ui/TTabFrame.h"

class QScrollArea;
class Schematic;

class TSchematicViewFrame : public TTabFrame {
    Q_OBJECT

public:
    explicit TSchematicViewFrame(Schematic& schematic, QWidget* parent = nullptr);

    bool isFocused() override;
    void setFocus() override;
    bool isCommandEnabled(int) override { return false; }
    void executeCommand(int) override {}
    void keyDown(int) override {}
    void refresh() override;

private:
    QScrollArea* m_scrollArea;
    QWidget* m_sheet;
};
