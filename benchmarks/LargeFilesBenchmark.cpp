// Opening files that hold 100,000 elements of one name, as the program opens
// them: an options file with 100,000 recent projects, a schematic file whose
// block symbol is one polygon of 100,000 points, and a project file with
// 100,000 code generator settings.
//
// Aim: each load takes about as long as reading its text (tens of
// milliseconds), because the reader walks the children once; a reader that
// counts from the first child for every element takes tens of seconds.

#include "foundation/Options.h"
#include "foundation/Project.h"
#include "foundation/Xml.h"
#include "library/Block.h"
#include "library/Library.h"
#include "schematic/Schematic.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int elementCount = 100000;

/// The three files, written once into a folder of their own that goes at exit.
struct LargeFiles {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("quenta-large-files-" + std::to_string(::getpid()));
    std::string options = (folder / "Options.xml").string();
    std::string schematic = (folder / "Poly.tvs").string();
    std::string project = (folder / "demo.tvp").string();

    LargeFiles() {
        std::filesystem::create_directories(folder);
        std::string text = std::string(xmlDocumentStart) + "\n   <options>\n";
        for (int i = 0; i < elementCount; ++i) {
            text +=
                "      <recentproject>/home/user/projects/p" + std::to_string(i) + ".tvp</recentproject>\n";
        }
        write(options, text + "   </options>\n" + xmlDocumentEnd + "\n");

        text = std::string(xmlDocumentStart) + "\n   <block name=\"Poly\" width=\"64\" height=\"48\">\n"
                                               "      <graphic class=\"polygon\">\n";
        for (int i = 0; i < elementCount; ++i) {
            text += "         <point x=\"" + std::to_string(i % 64) + "\" y=\"" + std::to_string(i % 48) +
                    "\"/>\n";
        }
        write(schematic, text +
                             "      </graphic>\n   </block>\n"
                             "   <schematic name=\"Poly\" width=\"640\" height=\"400\"/>\n" +
                             xmlDocumentEnd + "\n");

        text = std::string(xmlDocumentStart) +
               "\n   <project>\n"
               "      <codegen generator=\"C/C++/Java\" toplevelnode=\"Top\">\n";
        for (int i = 0; i < elementCount; ++i) {
            text += "         <setting name=\"key" + std::to_string(i) + "\" value=\"" + std::to_string(i) +
                    "\"/>\n";
        }
        write(project, text + "      </codegen>\n   </project>\n" + xmlDocumentEnd + "\n");
    }
    ~LargeFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    static void write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
};

LargeFiles& files() {
    static LargeFiles instance;
    return instance;
}

void BM_OptionsWith100000RecentProjects(benchmark::State& state) {
    const std::string& path = files().options;
    for (auto _ : state) {
        Options options;
        loadOptionsFile(options, path);
        benchmark::DoNotOptimize(options.recentproject.size());
    }
}
BENCHMARK(BM_OptionsWith100000RecentProjects)->Unit(benchmark::kMillisecond);

/// What opening a schematic file does: its schematic, and the block definition stored with it.
void BM_SchematicWith100000PointPolygon(benchmark::State& state) {
    const std::string& path = files().schematic;
    Library library;
    Options options;
    for (auto _ : state) {
        const std::unique_ptr<XmlElement> root = loadXmlDocument(path);
        Schematic schematic(path, library, options, *root->getChildElement("schematic"));
        auto block = std::make_shared<Block>(*root->getChildElement("block"), BlockKind::Unspecified);
        benchmark::DoNotOptimize(block.get());
    }
}
BENCHMARK(BM_SchematicWith100000PointPolygon)->Unit(benchmark::kMillisecond);

void BM_ProjectWith100000GeneratorSettings(benchmark::State& state) {
    const std::string& path = files().project;
    for (auto _ : state) {
        Project project;
        project.load(path, {});
        benchmark::DoNotOptimize(project.getCodegenSettings().size());
    }
}
BENCHMARK(BM_ProjectWith100000GeneratorSettings)->Unit(benchmark::kMillisecond);

} // namespace
