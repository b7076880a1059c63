/*
 * Checks the state a Source keeps: its name and file name, the new, modified and needs-compile
 * flags, and the block it holds. PlainSource answers the virtual calls with empty bodies, so its
 * tests see base class behaviour alone, while TextSource is run against FakeEditor, an editor that
 * is just a string. Who owns a block is watched from outside through a weak_ptr that expires when
 * the last owner lets go.
 */
#include "foundation/Source.h"
#include "foundation/Log.h"
#include "foundation/TextSource.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

/// A document kind with no behaviour of its own.
class PlainSource : public Source {
public:
    using Source::Source;
    bool isCompilable() const override { return false; }
    void clearSelection() override {}
    void selectLocation(const std::string&) override {}
    void blockRenamed(const std::string&, const std::string&) override {}
    void portRenamed(const std::string&, const std::string&, const std::string&) override {}
};

class FakeEditor : public TextEditor {
public:
    std::string getText() const override { return m_text; }
    void setText(const std::string& text) override { m_text = text; }
    void showPlace(int, int) override {}
    std::string m_text;
};

/// A stand-in block: the source never looks inside it, so any shared object
/// does; the owner tells when it is destroyed.
std::shared_ptr<Block> makeBlock(std::weak_ptr<int>& owner) {
    auto object = std::make_shared<int>(0);
    // The weak_ptr counts as no owner, so expired() turns true exactly when the last shared_ptr to
    // the block is gone.
    owner = object;
    // This is the aliasing constructor: the result shares the int's reference count but stores a
    // Block pointer. That pointer must not be dereferenced, as an int lies behind it; copying,
    // comparing and destroying the shared_ptr are fine.
    return std::shared_ptr<Block>(object, reinterpret_cast<Block*>(object.get()));
}

TEST(Source, NameComesFromTheFileName) {
    struct Case {
        const char* path;
        const char* name;
    };
    // Folder and extension go first, then characters that cannot stand in a name: "My-Block2"
    // loses its dash, and "3d model" loses the leading digit and the blank. A digit further on
    // stays, and when nothing is left the name is "Unnamed".
    const Case cases[] = {
        {"/home/u/My-Block2.tvs", "MyBlock2"},
        // "\\" is a character of a file name here, as ":" is.
        {"/home/u/back\\gain.lus", "backgain"},
        {"3d model.tvs", "dmodel"},
        {"/home/u/.tvs", "Unnamed"},
        {"", "Unnamed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        PlainSource source(c.path);
        EXPECT_EQ(source.getName(), c.name);
        EXPECT_EQ(source.getFilename(), c.path);
        EXPECT_TRUE(source.isNew());
        EXPECT_TRUE(source.isNameFromFilename());
        EXPECT_FALSE(source.isModified());
        EXPECT_FALSE(source.needsCompile());
        EXPECT_EQ(source.getBlock(), nullptr);
    }
}

TEST(Source, ExplicitNameStopsFollowingTheFile) {
    PlainSource source("/p/first.tvs");
    source.setFilename("/p/second.tvs");
    EXPECT_EQ(source.getName(), "second");
    EXPECT_FALSE(source.isModified());

    source.setName("second"); // same name: fixed, but not a change
    EXPECT_FALSE(source.isNameFromFilename());
    EXPECT_FALSE(source.isModified());
    // After setName() a new file name is still stored, but the name no longer follows it.
    source.setFilename("/p/third.tvs");
    EXPECT_EQ(source.getName(), "second");
    EXPECT_EQ(source.getFilename(), "/p/third.tvs");

    source.setName("other");
    EXPECT_EQ(source.getName(), "other");
    EXPECT_TRUE(source.isModified());
    EXPECT_FALSE(source.needsCompile());
}

TEST(Source, SavedAndCompiledFlags) {
    PlainSource source("/p/a.tvs");
    source.setModified();
    EXPECT_TRUE(source.isModified());
    EXPECT_TRUE(source.needsCompile());
    // Saving and compiling are tracked apart: one setModified() raises both flags, markSaved()
    // clears modified and new, and just markCompiled() clears needsCompile.
    source.markSaved();
    EXPECT_FALSE(source.isModified());
    EXPECT_FALSE(source.isNew());
    EXPECT_TRUE(source.needsCompile());
    source.markCompiled();
    EXPECT_FALSE(source.needsCompile());
}

TEST(Source, BlockIsHeldUntilReleased) {
    std::weak_ptr<int> first, second;
    auto source = std::make_unique<PlainSource>("/p/a.tvs");
    source->setBlock(makeBlock(first));
    EXPECT_FALSE(first.expired());
    source->setBlock(source->getBlock()); // the same block again stays alive
    EXPECT_FALSE(first.expired());

    source->setBlock(makeBlock(second));
    EXPECT_TRUE(first.expired());

    // releaseBlock() hands the ownership over and leaves the source empty, so destroying the
    // source afterwards must not destroy the block.
    std::shared_ptr<Block> released = source->releaseBlock();
    EXPECT_EQ(source->getBlock(), nullptr);
    source.reset();
    EXPECT_FALSE(second.expired()); // the caller owns it now
    released.reset();
    EXPECT_TRUE(second.expired());

    std::weak_ptr<int> third;
    source = std::make_unique<PlainSource>("/p/b.tvs");
    source->setBlock(makeBlock(third));
    source.reset(); // closing the document drops its block
    EXPECT_TRUE(third.expired());
}

TEST(TextSource, TextLivesInTheAttachedEditor) {
    TextSource source("/p/filter.lus");
    EXPECT_TRUE(source.isCompilable());
    EXPECT_FALSE(source.isNameFromFilename());
    source.setFilename("/p/renamed.lus"); // the base rule still derives the name
    EXPECT_EQ(source.getName(), "renamed");

    EXPECT_EQ(thrownText([&] { source.setText("node"); }),
              "Internal error in TextSource::setText(): No frame.");
    EXPECT_THROW(source.getText(), ApplicationException);

    FakeEditor editor;
    source.setFrame(&editor);
    source.setText("node f(x: int) returns (y: int);\nlet y = x; tel\n");
    EXPECT_EQ(editor.m_text, "node f(x: int) returns (y: int);\nlet y = x; tel\n");
    EXPECT_FALSE(source.isModified()); // loading is no edit
    // Writing to the editor directly plays the part of typing. The source learns of it through
    // textChanged(), which raises both flags.
    editor.m_text = "changed";
    source.textChanged();
    EXPECT_EQ(source.getText(), "changed");
    EXPECT_TRUE(source.isModified());
    EXPECT_TRUE(source.needsCompile());
}

} // namespace
