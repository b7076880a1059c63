/*
 * Checks how a Library takes in blocks, files them in folders, finds and drops them, and writes
 * them out as XML or as an HTML page. Blocks come from short XML texts: a whole document goes
 * through parse into a load call, while makeBlock turns a single element into a Block that
 * addBlock takes with a file path and a base path. Expected failures are caught as text by
 * thrownText and compared with the message or its start. Each test builds its own Library, so what
 * they share is the static Log and the output folder below the build directory.
 */
#include "library/Library.h"

#include "compiler/Node.h"
#include "compiler/Variable.h"
#include "foundation/Log.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"
#include "platform/RecordingCanvas.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The result owns the tree. Callers that pass *parse(...) rely on the temporary living until the
// full expression ends, so the element is valid during the load call and gone after it.
std::unique_ptr<XmlElement> parse(const std::string& text) {
    return parseXmlText(text, "test");
}

// An empty folder leaves the attribute out altogether, which makes addBlock work out the folder
// from the file path. A given one, such as "Misc\", is read from the XML and takes precedence over
// the path. Name and folder are escaped because they are pasted into attribute values.
std::shared_ptr<Block> makeBlock(const std::string& name, BlockKind kind, const std::string& folder = "") {
    const std::string folderAttribute = folder.empty() ? "" : " folder=\"" + xmlEscape(folder) + "\"";
    const auto root = parse("<quentafile version=\"1.0\"><block name=\"" + xmlEscape(name) + "\"" +
                            folderAttribute + " width=\"16\" height=\"16\"/></quentafile>");
    return std::make_shared<Block>(*root->getChildElement("block"), kind);
}

// Keeps the list's order, so comparing the result with a vector checks the order of the blocks as
// well as their presence.
std::vector<std::string> namesOf(const Library::BlockList& blocks) {
    std::vector<std::string> names;
    for (const auto& block : blocks) {
        names.push_back(block->getName());
    }
    return names;
}

// Five elements that give four entries: the component is passed over, and the second Add stays
// although its name is taken. The two Adds differ in folder, which lets a test tell which one a
// lookup returned. The raw string keeps the trailing backslashes of the folders literal.
const char* const primitives = R"(<quentafile version="1.0">
   <block name="Add" folder="Primitive\Math\" width="32" height="32"/>
   <block name="Not" folder="Primitive\Logic\" width="32" height="32"/>
   <block name="Add" folder="Primitive\Other\" width="16" height="16"/>
   <component name="Ignored" width="8" height="8"/>
   <block name="Sin" folder="Primitive\Math\" width="32" height="32"/>
</quentafile>
)";

/// Records each picture's path and size and plays the drawing on a recording canvas.
class RecordingPictureWriter : public PictureWriter {
public:
    std::string extension() const override { return ".png"; }
    void writePicture(const std::string& path, int width, int height,
                      const std::function<void(Canvas&)>& draw) override {
        // A fresh canvas for each call keeps the pictures apart: drawings[i] holds the lines of
        // pictures[i]. Nothing reaches the disk, so the paths can be checked without any image
        // files.
        RecordingCanvas canvas;
        draw(canvas);
        pictures.push_back(path + " " + std::to_string(width) + "x" + std::to_string(height));
        drawings.push_back(canvas.lines());
    }
    std::vector<std::string> pictures;
    std::vector<std::vector<std::string>> drawings;
};

} // namespace

TEST(LibraryLoading, PrimitivesKeepOrderDuplicatesAndTheirFolders) {
    Library library;
    library.loadPrimitives(*parse(primitives));
    ASSERT_EQ(library.getEntries().size(), 4u);
    EXPECT_EQ(library.findBlock("Add")->getFolder(), "Primitive\\Math\\"); // the first wins
    EXPECT_EQ(library.findBlock("Add")->getKind(), BlockKind::Primitive);
    EXPECT_EQ(library.findBlock("Ignored"), nullptr);
    // Names are compared with regard to case.
    EXPECT_EQ(library.findBlock("add"), nullptr);
    // Primitives have no file of their own, so their path is empty rather than that of some
    // document.
    EXPECT_EQ(library.getBlockPath("Sin"), "");

    // A failing block stops the load; those before it stay.
    Library partial;
    // A is stored before B raises, and C is never reached, which leaves one entry. The load does
    // not roll back.
    EXPECT_EQ(thrownText([&] {
                  partial.loadPrimitives(
                      *parse(R"(<quentafile version="1.0"><block name="A" width="8" height="8"/>
                      <block name="B" width="8" height="8" kind="user"/><block name="C" width="8" height="8"/>
                      </quentafile>)"));
              }),
              "Illegal kind for block B.");
    EXPECT_EQ(partial.getEntries().size(), 1u);
}

TEST(LibraryLoading, BlockFilesTakeBlockOrComponent) {
    Library library;
    // The component stands first here, yet the block is the one taken. Had Old been added too, the
    // next load would be refused as a duplicate.
    library.loadBlockFile(*parse(R"(<quentafile version="1.0"><schematic/>
        <component name="Old" width="8" height="8"/><block name="New" width="8" height="8"/></quentafile>)"),
                          "/p/new.tvs", "/p/", BlockKind::User);
    // Without a block element the component is used instead.
    library.loadBlockFile(*parse(R"(<quentafile version="1.0"><component name="Old" width="8" height="8"/>
        </quentafile>)"),
                          "/p/old.tvs", "/p/", BlockKind::User);
    EXPECT_EQ(library.getBlockPath("New"), "/p/new.tvs");
    EXPECT_EQ(library.getBlockPath("Old"), "/p/old.tvs");
    EXPECT_EQ(library.findBlock("Old")->getFolder(), "User\\");
    // With neither element present the load raises and names the file, since the XML itself says
    // nothing about where it came from.
    EXPECT_EQ(thrownText([&] {
                  library.loadBlockFile(*parse(R"(<quentafile version="1.0"><schematic/></quentafile>)"),
                                        "/p/none.tvs", "/p/", BlockKind::User);
              }),
              "/p/none.tvs does not contain any block.");
}

TEST(LibraryLoading, DuplicateNamesAreRefusedUntilRemoved) {
    Library library;
    library.loadPrimitives(*parse(primitives));
    const std::string expected =
        "Can not add block Add defined in /p/add.tvs to blocks tree because it already "
        "exists in the library.";
    // Unlike loadPrimitives, addBlock refuses a name that is already there, even when the new
    // block is of another kind. The entry count below shows that the refused block was not stored.
    EXPECT_EQ(thrownText([&] { library.addBlock(makeBlock("Add", BlockKind::User), "/p/add.tvs", "/p/"); }),
              expected);
    EXPECT_EQ(library.getEntries().size(), 4u);

    // One call removes one entry, the first match. With two Adds loaded it takes two calls before
    // the name is free for the user block.
    EXPECT_TRUE(library.remove("Add"));
    EXPECT_EQ(library.findBlock("Add")->getFolder(), "Primitive\\Other\\"); // the duplicate now comes first
    EXPECT_TRUE(library.remove("Add"));
    EXPECT_EQ(library.findBlock("Add"), nullptr);
    library.addBlock(makeBlock("Add", BlockKind::User), "/p/add.tvs", "/p/");
    EXPECT_EQ(library.findBlock("Add")->getKind(), BlockKind::User);
    EXPECT_FALSE(library.remove("Nothing"));
    // A null block is reported as an internal error with the file path, before anything could read
    // a name from it.
    EXPECT_EQ(thrownText([&] { library.addBlock(nullptr, "/p/x.tvs", "/p/"); }),
              "Internal error in Library::addBlock(): No block for /p/x.tvs.");
}

TEST(LibraryFolders, AssignmentByPlaceOfTheFile) {
    struct Case {
        const char* path;
        // The directory the path is measured against. When path is empty it is instead the wanted
        // folder itself, with either kind of slash.
        const char* base;
        BlockKind kind;
        const char* folder;
        bool outside;
    };
    // The part of the path below the base becomes the folder, under the name of the kind. The base
    // matches in any case, but the folder keeps the file's spelling: /P/Sub below /p/ gives
    // User\Sub\. A base without a final slash still ends at a directory border, so /p covers
    // /p/sub but not /p2. A leading Standard directory, or a leading User in a plain folder name,
    // is not doubled. Unspecified adds no prefix: /p/User/ simply gives User\. An empty base with
    // a real path counts as outside.
    const Case cases[] = {
        {"/p/x.tvs", "/p/", BlockKind::User, "User\\", false},
        {"/p/sub/deep/x.tvs", "/p/", BlockKind::User, "User\\sub\\deep\\", false},
        {"/P/Sub/x.tvs", "/p/", BlockKind::User, "User\\Sub\\", false},
        {"/p/sub/x.tvs", "/p", BlockKind::User, "User\\sub\\", false},
        {"/p2/x.tvs", "/p", BlockKind::User, "User\\Outside project\\", true},
        {"/q/x.tvs", "/p/", BlockKind::User, "User\\Outside project\\", true},
        {"/p/x.tvs", "", BlockKind::User, "User\\Outside project\\", true},
        {"/opt/q/Standard/Math/x.tvs", "/opt/q/", BlockKind::Standard, "Standard\\Math\\", false},
        {"/opt/q/Standard/x.tvs", "/opt/q/", BlockKind::Standard, "Standard\\", false},
        {"/opt/q/Other/x.tvs", "/opt/q/", BlockKind::Standard, "Standard\\Other\\", false},
        {"C:\\proj\\sub\\x.tvs", "C:\\proj\\", BlockKind::User, "User\\sub\\", false},
        {"/p/User/x.tvs", "/p/", BlockKind::Unspecified, "User\\", false},
        {"", "Tools\\", BlockKind::User, "User\\Tools\\", false},
        {"", "Tools/Math", BlockKind::User, "User\\Tools\\Math\\", false},
        {"", "User\\Tools\\", BlockKind::User, "User\\Tools\\", false},
        {"", "", BlockKind::Standard, "Standard\\", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " below " + c.base);
        // The log text is shared by all cases; without clearing it, a warning from an earlier case
        // would still be there when this one is searched.
        Log::clearText();
        Library library;
        library.addBlock(makeBlock("B", c.kind), c.path, c.base);
        EXPECT_EQ(library.findBlock("B")->getFolder(), c.folder);
        // The search is for the exact path of this case, and the result must be false for files
        // inside the base, so needless warnings fail the test too.
        const bool warned = Log::getText().find(std::string("Warning: ") + c.path +
                                                " is outside the project path.") != std::string::npos;
        EXPECT_EQ(warned, c.outside);
    }
}

TEST(LibraryFolders, FolderFromTheFileIsKeptAsRead) {
    Library library;
    // The file lies outside the base and the folder does not start with User, yet neither changes
    // what the XML said.
    library.addBlock(makeBlock("A", BlockKind::User, "Misc\\"), "/q/a.tvs", "/p/");
    // The missing final backslash is the one thing that gets added.
    library.addBlock(makeBlock("B", BlockKind::User, "User\\Tools"), "/p/b.tvs", "/p/");
    EXPECT_EQ(library.findBlock("A")->getFolder(), "Misc\\");
    EXPECT_EQ(library.findBlock("B")->getFolder(), "User\\Tools\\");
}

TEST(LibraryFolders, SubFoldersOnceEachAndBrokenFoldersNamed) {
    Library library;
    library.loadPrimitives(*parse(primitives));
    library.addBlock(makeBlock("U1", BlockKind::User), "/p/a/x.tvs", "/p/");
    library.addBlock(makeBlock("U2", BlockKind::User), "/p/b/y.tvs", "/p/");
    library.addBlock(makeBlock("U3", BlockKind::User), "/p/a/z.tvs", "/p/");
    library.addBlock(makeBlock("U4", BlockKind::User), "/elsewhere/z.tvs", "/p/");

    std::vector<std::string> names;
    // Lists just the next level below the given folder, in the order of first appearance. Math
    // holds both the first Add and Sin but is named once.
    library.getSubFolders("Primitive\\", names);
    EXPECT_EQ(names, (std::vector<std::string>{"Math", "Logic", "Other"}));
    names.clear();
    library.getSubFolders("User\\", names);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "Outside project"}));
    names.clear();
    // An empty parent asks for the roots of the tree. Standard is absent because no block lies
    // there: folders exist only through the blocks in them.
    library.getSubFolders("", names);
    EXPECT_EQ(names, (std::vector<std::string>{"Primitive", "User"}));

    Library::BlockList blocks;
    library.getBlocksInFolder("User\\a\\", blocks);
    EXPECT_EQ(namesOf(blocks), (std::vector<std::string>{"U1", "U3"}));

    // Setting the folder on the block goes past the completion that addBlock does, so the final
    // backslash stays missing. The library sees the change because findBlock hands out the stored
    // block itself, and the next listing raises with the path of U2's file.
    library.findBlock("U2")->setFolder("User\\b");
    names.clear();
    EXPECT_EQ(thrownText([&] { library.getSubFolders("User\\", names); }),
              "Syntax error in /p/b/y.tvs: folder attribute in <block> must end with backslash.");
}

TEST(LibraryLookups, ByFileKindAndRenamedPath) {
    Library library;
    library.loadPrimitives(*parse(primitives));
    library.addBlock(makeBlock("A", BlockKind::User), "/p/two.tvs", "/p/");
    // Two blocks may share one file; only names have to be unique for addBlock. The later steps
    // depend on this pair.
    library.addBlock(makeBlock("B", BlockKind::User), "/p/two.tvs", "/p/");
    library.addBlock(makeBlock("S", BlockKind::Standard), "/opt/Standard/s.tvs", "/opt/");
    // The primitives and the Standard block do not count, which leaves A and B.
    EXPECT_EQ(library.countUserBlocks(), 2);
    Library::BlockList blocks;
    library.getUserBlocks(blocks);
    EXPECT_EQ(namesOf(blocks), (std::vector<std::string>{"A", "B"}));
    blocks.clear();
    library.getBlocksOfFile("/p/two.tvs", blocks);
    EXPECT_EQ(namesOf(blocks), (std::vector<std::string>{"A", "B"}));

    library.renamePath("/p/two.tvs", "/p/renamed.tvs");
    EXPECT_EQ(library.getBlockPath("A"), "/p/renamed.tvs");
    EXPECT_EQ(library.getBlockPath("B"), "/p/two.tvs"); // only the first entry

    // The argument may be a name or a path. After the rename only B still carries this path, so A
    // survives.
    EXPECT_TRUE(library.remove("/p/two.tvs")); // by path: the first block of that file only
    EXPECT_EQ(library.findBlock("B"), nullptr);
    EXPECT_NE(library.findBlock("A"), nullptr);
    EXPECT_EQ(library.findBlock("S")->getFolder(), "Standard\\");
}

TEST(LibraryLookups, UpdateFromNodeSyncsTheNamedBlock) {
    Library library;
    library.loadPrimitives(*parse(primitives));
    Node node("Not");
    node.addInput("x")->setType("bool");
    // The block is found by the node's name and takes over its ports: Not starts with none and
    // ends with the bool input x. A node whose name is unknown changes nothing and gives false.
    EXPECT_TRUE(library.updateBlockFromNode(node));
    ASSERT_EQ(library.findBlock("Not")->getPorts().size(), 1u);
    EXPECT_EQ(library.findBlock("Not")->findPort("x")->getType(), "bool");
    EXPECT_FALSE(library.updateBlockFromNode(Node("Unknown")));
}

TEST(LibraryOwnership, DroppedBlocksLiveOnWithTheirHoldersAndNoLonger) {
    Library library;
    library.loadPrimitives(*parse(primitives));
    std::shared_ptr<Block> held = library.findBlock("Not"); // as a placed block holds it
    // A weak pointer watches Sin without keeping it alive, so its expiry shows whether the library
    // held the last reference.
    std::weak_ptr<Block> sin = library.findBlock("Sin");
    EXPECT_TRUE(library.remove("Not"));
    EXPECT_EQ(library.findBlock("Not"), nullptr);
    EXPECT_EQ(held->getName(), "Not");
    EXPECT_FALSE(sin.expired());

    library.clear();
    EXPECT_TRUE(library.getEntries().empty());
    EXPECT_EQ(library.findBlock("Sin"), nullptr);
    EXPECT_TRUE(sin.expired()); // nobody else held it: freed, not leaked
    // The held block was removed before the clear and still has its data, because its life depends
    // on the shared pointer and not on its entry.
    EXPECT_EQ(held->getFolder(), "Primitive\\Logic\\");
}

TEST(LibraryWriting, PrimitivesFileHoldsOnlyPrimitives) {
    const std::string folder = std::string(QUENTA_BUILD_DIR) + "/library_test_output/";
    std::filesystem::create_directories(folder);
    Library library;
    library.loadPrimitives(*parse(R"(<quentafile version="1.0">
        <block name="P" folder="Primitive\" width="8" height="8"/></quentafile>)"));
    // Present only to be left out: the expected text below has no trace of U.
    library.addBlock(makeBlock("U", BlockKind::User), "/p/u.tvs", "/p/");
    EXPECT_TRUE(library.writePrimitives(folder + "Primitive.xml"));
    // The input gave P no child elements, yet resize, instancename, blockname and portnames are
    // written with their default values.
    EXPECT_EQ(readBinaryFile(folder + "Primitive.xml"), R"(<quentafile version="1.0">
   <block name="P" folder="Primitive\" width="8" height="8">
      <resize constrainprop="false" allow="true"/>
      <instancename show="true" position="up"/>
      <blockname show="false" position="down"/>
      <portnames show="true" inside="false"/>
   </block>
</quentafile>
)");
    const std::string missing = folder + "no/such/folder/Primitive.xml";
    // Only the start of the message is compared, as rfind with position 0 finds the text nowhere
    // but at the beginning. The reason after the colon is left open. Missing directories are not
    // created by the call.
    EXPECT_EQ(thrownText([&] {
                  library.writePrimitives(missing);
              }).rfind("Failed to open " + missing + " for writing: ", 0),
              0u);
}

TEST(LibraryDocumentation, PageEscapesTextsAndKeepsPicturesInItsFolder) {
    const std::string folder = std::string(QUENTA_BUILD_DIR) + "/library_test_output/doc/";
    std::filesystem::create_directories(folder);
    Library library;
    // The names are chosen for trouble: one holds markup, one climbs out of the folder, and _b_
    // equals the file name that the markup one is turned into. Add has a port of each direction, a
    // two-sentence text and a constant.
    library.loadPrimitives(*parse(R"(<quentafile version="1.0">
   <block name="Add" folder="Primitive\Math\" width="32" height="16">
      <doc>Adds. More text.</doc>
      <port name="i0" type="int" x="0" y="8" kind="input" description="first"><doc>A</doc></port>
      <port name="io" type="int" x="16" y="0" kind="inout"/>
      <port name="o" type="int" x="32" y="8" kind="output"/>
      <constant name="k" value="1" show="false" x="0" y="0"><doc>factor &lt;k&gt;</doc></constant>
   </block>
   <block name="&lt;b&gt;" folder="Primitive\Math\" width="8" height="8"><doc>No stop</doc></block>
   <block name="../../evil" folder="Standard\" width="8" height="8"/>
   <block name="_b_" folder="Standard\" width="8" height="8"/>
</quentafile>)"));
    RecordingPictureWriter pictures;
    EXPECT_TRUE(library.writeBlockDocumentation(folder + "page.html", pictures));
    // Pictures are 5 larger than the block each way, so 32x16 gives 37x21. In file names the
    // characters <, >, dot and slash become underscores: ../../evil turns into six of them and
    // evil, which keeps the file beside the page. The last _b_ meets a name already used and gets
    // _2.
    EXPECT_EQ(pictures.pictures,
              (std::vector<std::string>{folder + "Add.png 37x21", folder + "_b_.png 13x13",
                                        folder + "______evil.png 13x13", folder + "_b__2.png 13x13"}));
    // The overview table shows the text up to its first full stop, or all of it if there is none,
    // while the section has it whole. Anchors use the escaped block name, not the picture's file
    // name. A port's doc and description are joined without a space, as in Afirst, and the inout
    // port io appears in neither port table.
    EXPECT_EQ(readTextFile(folder + "page.html"),
              R"(<html><head><title>Quenta Block Documentation</title></head><body>

<h2 id="Primitive">Primitive</h2>

<table>
   <tr><th>Name</th><th>Symbol</th><th>Description</th></tr>
   <tr><td><a href="#Add">Add</a></td><td><img src="Add.png"/></td><td>Adds.</td></tr>
   <tr><td><a href="#&lt;b&gt;">&lt;b&gt;</a></td><td><img src="_b_.png"/></td><td>No stop</td></tr>
</table>

<h3 id="Add">Add</h3>
<p><img src="Add.png"/></p>
<p>Adds. More text.</p>
<h4>Blocks tree path</h4>
<p>Primitive\Math\Add</p>
<h4>Inputs</h4>
<table>
   <tr><th>Name</th><th>Type</th><th>Description</th></tr>
   <tr><td>i0</td><td>int</td><td>Afirst</td></tr>
</table>
<h4>Constants</h4>
<table>
   <tr><th>Name</th><th>Description</th></tr>
   <tr><td>k</td><td>factor &lt;k&gt;</td></tr>
</table>
<h4>Outputs</h4>
<table>
   <tr><th>Name</th><th>Type</th><th>Description</th></tr>
   <tr><td>o</td><td>int</td><td></td></tr>
</table>

<h3 id="&lt;b&gt;">&lt;b&gt;</h3>
<p><img src="_b_.png"/></p>
<p>No stop</p>
<h4>Blocks tree path</h4>
<p>Primitive\Math\&lt;b&gt;</p>

<h2 id="Standard">Standard</h2>

<table>
   <tr><th>Name</th><th>Symbol</th><th>Description</th></tr>
   <tr><td><a href="#../../evil">../../evil</a></td><td><img src="______evil.png"/></td><td></td></tr>
   <tr><td><a href="#_b_">_b_</a></td><td><img src="_b__2.png"/></td><td></td></tr>
</table>

<h3 id="../../evil">../../evil</h3>
<p><img src="______evil.png"/></p>
<p></p>
<h4>Blocks tree path</h4>
<p>Standard\../../evil</p>

<h3 id="_b_">_b_</h3>
<p><img src="_b__2.png"/></p>
<p></p>
<h4>Blocks tree path</h4>
<p>Standard\_b_</p>

</body></html>
)");
    // The picture: symbol origin at (2, 2), graphics then ports, in the documentation font.
    ASSERT_FALSE(pictures.drawings.empty());
    const std::vector<std::string>& add = pictures.drawings[0];
    EXPECT_EQ(add.front(), "fontName Microsoft Sans Serif");
    // Both listed ports lie at y 8, which the origin moves to 10; the input's x of 0 becomes 2.
    EXPECT_NE(std::find(add.begin(), add.end(), "moveTo 2,10"), add.end());
    EXPECT_NE(std::find(add.begin(), add.end(), "lineTo 39,10"), add.end());
}
