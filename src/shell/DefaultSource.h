#pragma once
/// The source that stands for the primitives file while a primitive block's
/// symbol is edited. It defines no block of its own (the symbol tab edits the
/// library's primitive in place), is never compiled, and has nothing to
/// select or rename: a message link can never select anything in it. Saving
/// it writes every primitive block of the library.

#include "foundation/Source.h"

class DefaultSource : public Source {
public:
    /// The primitives file `path`, named "Primitive.xml" and marked saved.
    explicit DefaultSource(const std::string& path);

    bool isCompilable() const override { return false; }
    void clearSelection() override {}
    void selectLocation(const std::string&) override {}
    void blockRenamed(const std::string&, const std::string&) override {}
    void portRenamed(const std::string&, const std::string&, const std::string&) override {}
};
