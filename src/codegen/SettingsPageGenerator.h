#pragma once
/// The part every generator shares: a settings record of its own and the
/// settings page that shows it. The page comes from the window's factory, or,
/// without one (tests, headless runs), is a page without widgets that the
/// generator keeps itself. `Settings` provides `show(panel)`,
/// `load(map, panel)` and a static `store(panel, map)`.

#include "codegen/CGeneratorSettings.h"
#include "compiler/CodeGenerator.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

template <typename Settings> class SettingsPageGenerator : public CodeGenerator {
public:
    /// Creates the settings panel on the owner; the owner keeps it.
    using PanelFactory = std::function<SettingsPanel*(PanelOwner owner)>;

    explicit SettingsPageGenerator(PanelFactory panelFactory) : m_panelFactory(std::move(panelFactory)) {}

    void setProjectFolder(const std::string& folder) override {
        CodeGenerator::setProjectFolder(folder);
        if (m_settingsFrame) {
            m_settingsFrame->setProjectFolder(folder);
        }
    }

    SettingsPanel* getSettingsFrame(PanelOwner owner) override {
        if (!m_settingsFrame) {
            if (m_panelFactory) {
                m_settingsFrame = m_panelFactory(owner);
            } else {
                m_ownPanel = std::make_unique<MemorySettingsPanel>();
                m_settingsFrame = m_ownPanel.get();
            }
            m_settingsFrame->setProjectFolder(m_projectFolder);
            m_settings.show(*m_settingsFrame);
        }
        return m_settingsFrame;
    }

    void storeSettings(CodeGeneratorSettings& settings) override {
        if (m_settingsFrame) {
            Settings::store(*m_settingsFrame, settings);
            return;
        }
        // Without a panel the settings themselves are what a panel would show.
        MemorySettingsPanel shown;
        m_settings.show(shown);
        Settings::store(shown, settings);
    }

    void loadSettings(const CodeGeneratorSettings& settings) override {
        MemorySettingsPanel unshown;
        m_settings.load(settings, m_settingsFrame ? *m_settingsFrame : unshown);
    }

    CodeGeneratorSettings defaultSettings() const override {
        MemorySettingsPanel shown;
        Settings().show(shown);
        CodeGeneratorSettings settings;
        Settings::store(shown, settings);
        return settings;
    }

    const Settings& getSettings() const { return m_settings; }

protected:
    SettingsPanel* m_settingsFrame = nullptr;
    Settings m_settings;

private:
    PanelFactory m_panelFactory;
    std::unique_ptr<SettingsPanel> m_ownPanel;
};
