#pragma once
/// A document tab that shows a block's symbol without editing: what a
/// symbol request gets until the symbol editor tab takes its place in the
/// main window's frame factory.

#include "foundation/ui/TTabFrame.h"

#include <memory>

class Block;

class TSymbolViewFrame : public TTabFrame {
    Q_OBJECT

public:
    explicit TSymbolViewFrame(std::shared_ptr<Block> block, QWidget* parent = nullptr);

    const std::shared_ptr<Block>& getBlock() const { return m_block; }
    bool isFocused() override { return hasFocus(); }
    void setFocus() override { QFrame::setFocus(Qt::OtherFocusReason); }
    bool isCommandEnabled(int) override { return false; }
    void executeCommand(int) override {}
    void keyDown(int) override {}
    void refresh() override { update(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<Block> m_block;
};
