#pragma once
/// Helpers for the generator tests: Lustre compiled by the real compiler, a
/// scratch project folder holding the template, and one generator run whose
/// output text and messages a test compares.

#include "codegen/CGenerator.h"
#include "compiler/Compiler.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "compiler/NodeBuilder.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "support/TestSupport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testing_codegen {

using testing_nodes::declare;

/// Every message as "id text [node|equation]".
inline std::vector<std::string> messageLines(const CompilerMessages& messages) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const CompilerMessage& m = *messages.get(i);
        lines.push_back(std::to_string(m.id) + " " + m.text + " [" + m.nodeName + "|" + m.equationName + "]");
    }
    return lines;
}

/// A primitive bound by formal: "o" to an output signal, an actual written
/// "#text" as a constant, any other actual as an input signal.
inline Equation* primitive(Node& node, Operation operation, const std::string& name,
                           const std::vector<std::pair<std::string, std::string>>& bindings) {
    auto equation = std::make_unique<Equation>(&node, operation, name);
    for (const auto& [formal, actual] : bindings) {
        if (formal == "o") {
            equation->addBinding(formal, actual, BindingKind::Output);
        } else if (actual.front() == '#') {
            equation->setConstant(formal, actual.substr(1));
        } else {
            equation->addBinding(formal, actual, BindingKind::Input);
        }
    }
    return node.addEquation(std::move(equation));
}

/// A compiled Lustre text and one generator working in a scratch folder;
/// `run` writes the template, generates the named node and returns the output
/// text ("(no file)" when none was written).
template <class Generator> class GeneratorRunOf {
public:
    explicit GeneratorRunOf(const std::string& lustre) : m_folder("quenta-codegen") {
        m_compiler.compileLustre(lustre, m_folder.path("test.lus"));
        m_compileMessages = messageLines(m_compiler.getMessages());
        m_compiler.clearMessages();
        m_generator.setProjectFolder(m_folder.folder());
        m_generator.getSettingsFrame(PanelOwner{});
    }

    /// Loads settings over the defaults; the paths are "t.tpl" and "out.c" unless given.
    void settings(CodeGeneratorSettings map) {
        map.try_emplace("templatefile", "t.tpl");
        map.try_emplace("outputfile", "out.c");
        m_generator.loadSettings(map);
    }

    std::string run(const std::string& node, const std::string& templateText) {
        Node* top = m_compiler.findNode(node);
        EXPECT_TRUE(top) << node;
        return top ? run(*top, templateText) : "(no node)";
    }

    std::string run(Node& top, const std::string& templateText) {
        if (m_generator.getSettings().templateFile.empty()) {
            settings({});
        }
        m_folder.write("t.tpl", templateText);
        std::filesystem::remove(m_folder.path("out.c"));
        m_compiler.clearMessages();
        bool written = m_generator.generate(top, m_compiler.getMessages());
        EXPECT_EQ(written, fileExists(m_folder.path("out.c")));
        return written ? readBinaryFile(m_folder.path("out.c")) : "(no file)";
    }

    std::vector<std::string> messages() { return messageLines(m_compiler.getMessages()); }
    /// The messages of compiling the Lustre text (expected empty).
    const std::vector<std::string>& compileMessages() const { return m_compileMessages; }

    Generator& generator() { return m_generator; }
    Compiler& compiler() { return m_compiler; }
    const ScratchFolder& folder() const { return m_folder; }

private:
    ScratchFolder m_folder;
    Compiler m_compiler;
    std::vector<std::string> m_compileMessages;
    Generator m_generator;
};

using GeneratorRun = GeneratorRunOf<CGenerator>;

} // namespace testing_codegen
