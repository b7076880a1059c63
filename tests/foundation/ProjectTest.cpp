/*
 * Checks the project record: its sorted member files, its simulator and code generator settings,
 * its XML form, and saving and loading with plugins. Members are held as full paths and written
 * relative to the project's folder where they lie in it, so the tests that write members set a
 * filename first, and reading needs one too. Two marks, for unsaved changes and for a needed
 * compile, are followed as well: a read leaves both clear, while a save clears only the first. The
 * ProjectFile tests use real files in a scratch folder.
 */
#include "foundation/Project.h"
#include "foundation/GenericPlugin.h"
#include "foundation/Log.h"
#include "foundation/Files.h"
#include "foundation/Text.h"
#include "foundation/Xml.h"

#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

std::string written(const Project& project) {
    std::ostringstream out;
    project.write(out, "   ");
    return out.str();
}

/// Reads a `project` element as if it came from the file at `path`.
void readProject(Project& project, const std::string& projectElement, const std::string& path) {
    std::unique_ptr<XmlElement> document =
        parseXmlText("<quentafile version=\"1.0\">" + projectElement + "</quentafile>", "test");
    project.read(*document->getChildElement("project"), path);
}

TEST(Project, WritesRelativeMembersAndSortedSettings) {
    Project project;
    project.setFilename("/home/u/Proj/demo.tvp");
    // Only /home/u/Proj/a.tvs lies in the project's own folder. The list sorts by character code,
    // so a slash comes before C and Proj before proj.
    for (const char* file :
         {"C:\\x\\y.dat", "/home/u/proj/Sub/b.lus", "/data/log.csv", "/home/u/Proj/a.tvs"}) {
        project.addFile(file);
    }
    // As a float 0.02 is slightly less, yet it must be written as 0.02 and not with the digits of
    // its nearest binary value.
    project.setSimulatorSettings("top", 0.02f);
    project.setCodeGenerator("C/C++/Java");
    project.setCodegenTopLevelNode("gen & co");
    project.setPostGenerateCommand("make \"all\"");
    // The settings are kept in a map, so alpha is written before beta whatever the order given.
    project.setCodegenSettings({{"beta", "x<y"}, {"alpha", "1"}});
    EXPECT_EQ(written(project), R"(   <project>
      <file filename="/data/log.csv"/>
      <file filename="a.tvs"/>
      <file filename="/home/u/proj/Sub/b.lus"/>
      <file filename="C:\x\y.dat"/>
      <simulator toplevelnode="top" sampletime="0.02"/>
      <codegen generator="C/C++/Java" toplevelnode="gen &amp; co" postgeneratecommand="make &quot;all&quot;">
         <setting name="alpha" value="1"/>
         <setting name="beta" value="x&lt;y"/>
      </codegen>
   </project>
)");

    Project back;
    readProject(back, written(project), "/home/u/Proj/demo.tvp");
    // A folder that differs in letter case is another folder: that member is written in full.
    EXPECT_EQ(back.getFiles(), project.getFiles());
    EXPECT_EQ(back.getCodegenTopLevelNode(), "gen & co");
    EXPECT_EQ(back.getPostGenerateCommand(), "make \"all\"");
    EXPECT_EQ(back.getCodegenSettings(), project.getCodegenSettings());
    EXPECT_FLOAT_EQ(back.getSampleTime(), 0.02f);
    EXPECT_FALSE(back.isModified());
    EXPECT_FALSE(back.needsCompile());
}

TEST(Project, EveryMemberReadsBackAsTheFileItWas) {
    struct Case {
        const char* member;
        const char* stored;
    };
    // A relative name with a colon or a backslash could be taken for a drive or a Windows path, so
    // it is written with ./ in front; sub/plain.tvs needs no such mark. /x/Proj is not /x/proj, so
    // that member keeps its full path, as does the one under /data.
    const Case cases[] = {
        {"/x/proj/run:1.txt", "./run:1.txt"},
        {"/x/proj/back\\slash.tvs", "./back\\slash.tvs"},
        {"/x/proj/sub/c:\\d.lus", "./sub/c:\\d.lus"},
        {"/x/proj/C:drive.tvs", "./C:drive.tvs"},
        {"/x/proj/sub/plain.tvs", "sub/plain.tvs"},
        {"/x/Proj/model.txt", "/x/Proj/model.txt"},
        {"/data/run:2\\x.csv", "/data/run:2\\x.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        Project project;
        project.setFilename("/x/proj/p.tvp");
        project.addFile(c.member);
        const std::string text = written(project);
        EXPECT_NE(text.find(std::string("filename=\"") + c.stored + "\""), std::string::npos) << text;
        Project back;
        readProject(back, text, "/x/proj/p.tvp");
        EXPECT_EQ(back.getFiles(), std::vector<std::string>{c.member});
    }
    // What the old writer left, "run:1.txt" bare, is a member of the folder too.
    Project old;
    // The name ./ alone leads to the folder and to no file, so it adds no member.
    readProject(old, R"(<project><file filename="run:1.txt"/><file filename="./"/></project>)", "/x/proj/p.tvp");
    EXPECT_EQ(old.getFiles(), std::vector<std::string>{"/x/proj/run:1.txt"});
}

TEST(Project, EmptyProjectWritesEmptySettings) {
    EXPECT_EQ(written(Project()), R"(   <project>
      <simulator toplevelnode="" sampletime="0.001"/>
      <codegen generator="" toplevelnode="" postgeneratecommand="">
      </codegen>
   </project>
)");
}

TEST(Project, ReadsMembersLeniently) {
    Project project;
    project.setCodeGenerator("stale");
    readProject(project, R"(<project>
        <source filename="old.lus"/>
        <file filename="Sub\b.lus"/>
        <file filename="a.tvs"/>
        <file filename="/abs/c.tvs"/>
        <file filename="\\server\d.tvs"/>
        <file filename="D:\e.tvs"/>
        <file filename=""/>
        <file/>
        <file filename="a.tvs"/>
        <codegen generator="VHDL" toplevelnode="t" postgeneratecommand="make">
            <setting name="b" value="1"/><setting name="a" value="2"/>
            <setting name="" value="x"/><setting name="b" value="3"/>
        </codegen>
        <unknown/>
    </project>)",
                "/p/demo.tvp");
    EXPECT_EQ(project.getFilename(), "/p/demo.tvp");
    EXPECT_EQ(project.getDirectory(), "/p/");
    EXPECT_EQ(project.getFiles(), (std::vector<std::string>{"/abs/c.tvs", "/p/Sub/b.lus", "/p/a.tvs",
                                                            "/p/old.lus", "D:\\e.tvs", "\\\\server\\d.tvs"}));
    EXPECT_EQ(project.getCodeGenerator(), "VHDL");
    // The setting without a name is dropped, and of the two called b the later value, 3, wins.
    EXPECT_EQ(project.getCodegenSettings(), (std::map<std::string, std::string>{{"a", "2"}, {"b", "3"}}));
    EXPECT_EQ(project.getSimulatorTopLevelNode(), "");
    EXPECT_FLOAT_EQ(project.getSampleTime(), 0.001f);
    EXPECT_FALSE(project.isModified());
    EXPECT_FALSE(project.needsCompile());
}

TEST(Project, OnlyAUsableSampleTimeReplacesTheDefault) {
    struct Case {
        const char* simulator;
        float expected;
    };
    // A sample time must be a finite number above 0 as a float. 1e-50 is too small and becomes 0,
    // and 1e300 is too large and becomes infinite, so both fall back to 0.001 like text that is no
    // number.
    const Case cases[] = {
        {R"(<simulator sampletime="0.01"/>)", 0.01f},
        {R"(<simulator sampletime="2e-3"/>)", 0.002f},
        {R"(<simulator sampletime="0"/>)", 0.001f},
        {R"(<simulator sampletime="-1"/>)", 0.001f},
        {R"(<simulator/>)", 0.001f},
        {R"(<simulator sampletime="abc"/>)", 0.001f},
        {R"(<simulator sampletime="1e-50"/>)", 0.001f},
        {R"(<simulator sampletime="1e300"/>)", 0.001f},
        {R"(<simulator sampletime="inf"/>)", 0.001f},
        {R"(<simulator sampletime="nan"/>)", 0.001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.simulator);
        Project project;
        // A value other than the default is set first, so the rejected cases show that reading
        // goes back to 0.001 and does not keep the old 5.
        project.setSimulatorSettings("x", 5.0f);
        readProject(project, std::string("<project>") + c.simulator + "</project>", "/p/demo.tvp");
        EXPECT_EQ(project.getSampleTime(), c.expected);
    }
}

TEST(Project, ExtensionsDecideGroupsAndPictures) {
    struct Case {
        const char* path;
        const char* extension;
        const char* group;
        int imageIndex;
        bool source;
    };
    // The extension is the part after the last dot of the last path element, in small letters, so
    // archive.tar.gz gives gz. Dots in folder names don't count, with either kind of separator:
    // /p.v2/Makefile has no extension, nor has a name that ends in a dot.
    const Case cases[] = {
        {"/p/top.tvs", "tvs", "Source Files", 3, true},
        {"/p/Node.LUS", "lus", "Source Files", 2, true},
        {"/p/e.vhd", "vhd", "Source Files", 2, true},
        {"C:\\p\\E.Vhdl", "vhdl", "Source Files", 2, true},
        {"/p/run.dat", "dat", "Data Files", 8, false},
        {"/p/log.CSV", "csv", "Data Files", 8, false},
        {"/p/view.tvg", "tvg", "Signal Settings", 2, false},
        {"/p/a4.tvf", "tvf", "Frame Files", 2, false},
        {"/p/demo.tvp", "tvp", "Other Files", 2, false},
        {"/p/archive.tar.gz", "gz", "Other Files", 2, false},
        {"/p/Makefile", "", "Other Files", 2, false},
        {"/p/trailing.", "", "Other Files", 2, false},
        {"/p.v2/Makefile", "", "Other Files", 2, false},
        {"C:\\p.v2\\Makefile", "", "Other Files", 2, false},
        {"", "", "Other Files", 2, false},
    };
    Project project;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Project::getExtension(c.path), c.extension);
        EXPECT_EQ(Project::getGroupName(std::string(c.path)), c.group);
        EXPECT_EQ(Project::getImageIndex(std::string(c.path)), c.imageIndex);
        EXPECT_EQ(Project::isSourceFile(c.path), c.source);
        EXPECT_TRUE(Project::isGroupName(c.group));
    }
    // The index forms of the calls refer to the sorted list: run.dat is 0 and top.tvs is 1.
    project.addFile("/p/run.dat");
    project.addFile("/p/top.tvs");
    EXPECT_EQ(project.getGroupName(1), "Source Files");
    EXPECT_EQ(project.getImageIndex(0), 8);
    EXPECT_FALSE(Project::isGroupName("source files"));
    EXPECT_THROW(project.getFile(2), ApplicationException);
}

TEST(Project, FileListStaysSortedWithoutDuplicates) {
    Project project;
    project.setFilename("/p/demo.tvp");
    project.addFile("/p/b");
    project.addFile("/p/a");
    project.clearModified();
    project.clearNeedsCompile();
    project.addFile("/p/a"); // already there: nothing changes
    EXPECT_EQ(project.getFiles(), (std::vector<std::string>{"/p/a", "/p/b"}));
    EXPECT_FALSE(project.isModified());
    EXPECT_FALSE(project.needsCompile());

    // The renamed file takes its sorted place again: a stood before b, c stands after it.
    project.renameFile("/p/a", "/p/c");
    EXPECT_EQ(project.getFiles(), (std::vector<std::string>{"/p/b", "/p/c"}));
    EXPECT_TRUE(project.isModified());
    project.renameFile("/p/b", "/p/c"); // onto an existing member
    EXPECT_EQ(project.getFiles(), std::vector<std::string>{"/p/c"});
    EXPECT_TRUE(project.containsFile("/p/c"));
    EXPECT_FALSE(project.containsFile("/p/C"));

    project.clearModified();
    project.removeFile("/p/missing");
    EXPECT_FALSE(project.isModified());
    project.removeFile("/p/c");
    EXPECT_EQ(project.getFileCount(), 0);
    EXPECT_TRUE(project.isModified());
}

TEST(Project, AMemberWhoseNodeWasLeftOutIsNotedWithItThroughRenamesAndFiles) {
    Project project;
    readProject(project,
                R"(<project><file filename="a.tvs" leftout="true"/><file filename="b.tvs"/>)"
                R"(<file filename="c.tvs" leftout="false"/></project>)",
                "/p/demo.tvp");
    // The note is read from the leftout attribute: true sets it, while false or no attribute
    // leaves it off.
    EXPECT_TRUE(project.isLeftOut("/p/a.tvs"));
    EXPECT_FALSE(project.isLeftOut("/p/b.tvs"));
    EXPECT_FALSE(project.isLeftOut("/p/c.tvs"));
    // Noting marks nothing; a file that is no member is never noted.
    project.setLeftOut("/p/b.tvs", true);
    project.setLeftOut("/p/other.tvs", true);
    EXPECT_FALSE(project.isModified());
    EXPECT_FALSE(project.isLeftOut("/p/other.tvs"));
    EXPECT_EQ(written(project), "   <project>\n"
                                "      <file filename=\"a.tvs\" leftout=\"true\"/>\n"
                                "      <file filename=\"b.tvs\" leftout=\"true\"/>\n"
                                "      <file filename=\"c.tvs\"/>\n"
                                "      <simulator toplevelnode=\"\" sampletime=\"0.001\"/>\n"
                                "      <codegen generator=\"\" toplevelnode=\"\" postgeneratecommand=\"\">\n"
                                "      </codegen>\n"
                                "   </project>\n");
    // The note follows a member's new name; one saved onto a noted member
    // replaced it, and its note with it; a member removed and added again
    // is noted anew.
    project.renameFile("/p/a.tvs", "/p/d.tvs");
    EXPECT_TRUE(project.isLeftOut("/p/d.tvs"));
    EXPECT_FALSE(project.isLeftOut("/p/a.tvs"));
    project.renameFile("/p/c.tvs", "/p/b.tvs");
    EXPECT_FALSE(project.isLeftOut("/p/b.tvs"));
    project.removeFile("/p/d.tvs");
    project.addFile("/p/d.tvs");
    EXPECT_FALSE(project.isLeftOut("/p/d.tvs"));
    project.setLeftOut("/p/d.tvs", true);
    project.setLeftOut("/p/d.tvs", false);
    EXPECT_FALSE(project.isLeftOut("/p/d.tvs"));
}

TEST(Project, SettersMarkOnlyOnChange) {
    Project project;
    project.setFilename("/p/demo.tvp");
    project.setSimulatorSettings("top", 0.5f);
    project.clearModified();
    project.clearNeedsCompile();
    // Each of these calls passes the value already held, so neither mark may be set. The
    // generator's top level node is still empty here, yet removing a node with an empty name must
    // not count as a change.
    project.setSimulatorSettings("top", 0.5f);
    project.setCodegenSettings({});
    project.setCodeGenerator("");
    project.nodeRemoved("");
    EXPECT_FALSE(project.isModified());
    EXPECT_FALSE(project.needsCompile());

    project.setSimulatorSettings("top", -1.0f); // stored as given
    EXPECT_EQ(project.getSampleTime(), -1.0f);
    EXPECT_TRUE(project.isModified());
    EXPECT_TRUE(project.needsCompile());

    project.setCodegenTopLevelNode("top");
    project.clearModified();
    project.nodeRemoved("top");
    EXPECT_EQ(project.getSimulatorTopLevelNode(), "");
    EXPECT_EQ(project.getCodegenTopLevelNode(), "");
    EXPECT_TRUE(project.isModified());

    project.setDirectory("/keep/");
    // Clearing empties the filename and resets the settings but leaves the folder as it was.
    project.clear();
    EXPECT_TRUE(project.isUntitled());
    EXPECT_EQ(project.getDirectory(), "/keep/");
    EXPECT_EQ(project.getSampleTime(), 0.001f);
    EXPECT_FALSE(project.needsCompile());
}

TEST(Project, UntitledProjectWithoutFilesIsNeverModified) {
    Project project;
    // The change does reach the record, as the compile mark shows; the project just doesn't count
    // as modified while it has neither a filename nor a member. One added file is enough to alter
    // that.
    project.setCodeGenerator("VHDL");
    EXPECT_FALSE(project.isModified());
    EXPECT_TRUE(project.needsCompile());
    project.addFile("/p/a.tvs");
    EXPECT_TRUE(project.isModified());
}

// Plays an installed plugin. Its one number, m_level, makes a round trip through the project file;
// the other calls get fixed answers.
class RecordingPlugin : public GenericPlugin {
public:
    explicit RecordingPlugin(std::string name) : m_name(std::move(name)) {}
    std::string getName() override { return m_name; }
    void projectClosed() override {}
    bool canCloseProject() override { return true; }
    bool isActionEnabled(int) override { return false; }
    void executeAction(int) override {}
    // The caller passes the indent for the plugin's own lines, six blanks in the saved file, and
    // the last line must be ended here so that the closing tag starts a new one.
    void writeSettings(std::ostream& out, const std::string& indent) override {
        out << indent << "<level>" << m_level << "</level>\n";
    }
    void readSettings(const XmlElement& element) override { m_level = element.getInt("level"); }

    std::string m_name;
    int m_level = 0;
};

class ProjectFile : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_scratch.dir() / "old");
        std::filesystem::create_directories(m_scratch.dir() / "new");
    }

    ScratchFolder m_scratch{"quenta-project"};
    // m_scratch must be declared first: members are initialised in that order, and the path is
    // taken from it.
    const std::string m_folder = m_scratch.folder();
};

TEST_F(ProjectFile, SaveWritesMembersRelativeToTheTargetFolder) {
    Project project;
    project.setFilename(m_folder + "old/demo.tvp");
    // The filename is under old, but the save goes to new. What counts is the target folder, so
    // x.tvs becomes relative and y.lus is written in full.
    project.addFile(m_folder + "new/x.tvs");
    project.addFile(m_folder + "old/y.lus");
    RecordingPlugin plugin("Tracer");
    plugin.m_level = 4;
    std::vector<GenericPlugin*> plugins{&plugin};

    project.save(m_folder + "new/demo.tvp", plugins);
    EXPECT_EQ(project.getFilename(), m_folder + "new/demo.tvp");
    EXPECT_EQ(project.getDirectory(), m_folder + "new/");
    EXPECT_FALSE(project.isModified());
    // Saving settles the modified mark only; adding files still calls for a compile.
    EXPECT_TRUE(project.needsCompile());
    EXPECT_EQ(readBinaryFile(m_folder + "new/demo.tvp"), R"(<quentafile version="1.0">
   <project>
      <file filename="x.tvs"/>
      <file filename=")" + m_folder + R"(old/y.lus"/>
      <simulator toplevelnode="" sampletime="0.001"/>
      <codegen generator="" toplevelnode="" postgeneratecommand="">
      </codegen>
   </project>
   <plugin name="Tracer">
      <level>4</level>
   </plugin>
</quentafile>
)");

    Project back;
    // Set back to 0, so that the 4 below can only come from the file.
    plugin.m_level = 0;
    back.load(m_folder + "new/demo.tvp", plugins);
    EXPECT_EQ(back.getFiles(), project.getFiles());
    EXPECT_EQ(plugin.m_level, 4);
    EXPECT_FALSE(back.isModified());
}

TEST_F(ProjectFile, LoadWarnsAboutMissingPluginsAndRejectsOtherDocuments) {
    Project project;
    project.setFilename(m_folder + "demo.tvp");
    // Saved without plugins, the file has no plugin section, and the one for Gone is inserted just
    // before the closing tag.
    project.save(m_folder + "demo.tvp", {});
    std::string text = readBinaryFile(m_folder + "demo.tvp");
    text.insert(text.rfind("</quentafile>"), "   <plugin name=\"Gone\">\n   </plugin>\n");
    writeFileSafely(m_folder + "demo.tvp", text);
    Log::clearText();
    // A section for a plugin that was not passed in is skipped with a log entry; the load itself
    // succeeds.
    project.load(m_folder + "demo.tvp");
    EXPECT_NE(
        Log::getText().find("Could not apply settings for plugin Gone because the plugin is not installed."),
        std::string::npos);

    // The document is well formed but holds another kind of content, and this raises an error that
    // names the file.
    writeFileSafely(m_folder + "other.tvp", "<quentafile version=\"1.0\"><options/></quentafile>");
    EXPECT_EQ(thrownText([&] { project.load(m_folder + "other.tvp"); }),
              m_folder + "other.tvp contains no project.");
}

TEST_F(ProjectFile, FailedSaveRaisesAndLeavesTheProjectModified) {
    writeFileSafely(m_folder + "plain", "a file, not a folder");
    Project project;
    project.setFilename(m_folder + "demo.tvp");
    project.addFile(m_folder + "a.tvs");
    EXPECT_THAT(thrownText([&] { project.save(m_folder + "plain/demo.tvp"); }),
                ::testing::StartsWith("Could not write " + m_folder + "plain/demo.tvp: "));
    // A failed save must neither take over the new filename nor clear the mark, so the work can
    // still be saved elsewhere.
    EXPECT_TRUE(project.isModified());
    EXPECT_EQ(project.getFilename(), m_folder + "demo.tvp");
}

} // namespace
