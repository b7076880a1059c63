#pragma once
/// The abstract code generator, as far as the compiler needs it.
///
/// The shell creates each generator at start-up and hands it to the
/// `Compiler`, which owns it from then on, keeps the generators in
/// registration order and deletes them when it is destroyed. The compiler
/// relies only on the generator's name and on the project folder that the
/// generator keeps for itself.

#include <string>

class CodeGenerator {
public:
    virtual ~CodeGenerator() = default;

    /// The display name ("C/C++/Java", "VHDL") that the project stores to choose its generator.
    virtual std::string getName() const = 0;
    /// Stores the project folder (and passes it on to the generator's settings frame, if any).
    virtual void setProjectFolder(const std::string& folder) { m_projectFolder = folder; }
    const std::string& getProjectFolder() const { return m_projectFolder; }

protected:
    std::string m_projectFolder;
};
