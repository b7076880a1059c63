// Reading speed and tree size of the XML reader, next to expat on the same bytes.
//
// The document imitates a large project file: block definitions with ports,
// constants and documentation texts, then a schematic whose instances sit in
// nested groups (deep) with many siblings per level (wide).

#include "foundation/Xml.h"

#include "BenchmarkMain.h"

#include <benchmark/benchmark.h>
#include <expat.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <streambuf>
#include <string>

namespace {

// Builds one large XML text in memory and measures how fast it is read and how much heap its tree
// takes. The generated text is a static string made at the first call, and the timings of the
// large text share it by reference, so they read identical bytes and building is not timed. The
// summary runs first and prints element counts, best-of-five speeds and heap ratios. The
// registered benchmarks then time the tree parser on a string, the same parser on a stream, and
// expat with a handler that only counts.
constexpr size_t targetSize = 24u << 20;

// The remainders make values differ between neighbours while the text stays reproducible: id 1000
// gives x = 3 * 8 = 24 and y = 387 * 8 = 3096. The escaped angle brackets in the doc text make the
// reader decode entities too.
void writeInstance(std::string& out, const std::string& indent, int id) {
    const std::string n = std::to_string(id);
    out += indent + "<binstance name=\"Gain" + n + "\" block=\"Standard\\Gain\" x=\"" +
           std::to_string(id % 997 * 8) + "\" y=\"" + std::to_string(id % 613 * 8) + "\" scalex=\"1.5\">\n";
    out += indent + "   <pinstance name=\"i0\" position=\"left\" showname=\"false\"/>\n";
    out += indent + "   <pinstance name=\"o0\" position=\"right\" showname=\"false\"/>\n";
    out += indent + "   <constant name=\"k\" value=\"" + std::to_string(id % 89) +
           ".25\" show=\"true\" x=\"4\" y=\"-12\">\n";
    out += indent + "      <doc>Gain of stage " + n + " &lt;unitless&gt;</doc>\n";
    out += indent + "   </constant>\n";
    out += indent + "</binstance>\n";
    out += indent + "<connection name=\"net" + n + "\" port1=\"Gain" + n + ".o0\" port2=\"Gain" +
           std::to_string(id + 1) + ".i0\">\n";
    for (int p = 0; p < 3; ++p) {
        out += indent + "   <point x=\"" + std::to_string(id % 500 + p * 16) + "\" y=\"" +
               std::to_string(id % 300 + p * 8) + "\"/>\n";
    }
    out += indent + "</connection>\n";
}

// `id` is shared by the whole recursion, so instances are numbered in document order. A call at
// depth 1 writes 1 + 2 + ... + 128 = 255 groups over eight levels and advances `id` by 765. A
// group takes the number of its first instance.
void writeGroup(std::string& out, const std::string& indent, int depth, int& id) {
    out += indent + "<group name=\"g" + std::to_string(id) + "\" level=\"" + std::to_string(depth) + "\">\n";
    const std::string inner = indent + "   ";
    for (int i = 0; i < 3; ++i) {
        writeInstance(out, inner, id++);
    }
    if (depth < 8) {
        for (int i = 0; i < 2; ++i) {
            writeGroup(out, inner, depth + 1, id);
        }
    }
    out += inner +
           "<editable class=\"label\" x=\"10\" y=\"20\" color=\"0x00FF8000\" height=\"-11\" font=\"Tahoma\">"
           "Group label with a few words</editable>\n";
    out += indent + "</group>\n";
}

const std::string& document() {
    static const std::string text = [] {
        std::string out;
        // The extra mebibyte leaves room for the last group tree, since the loop below checks the
        // size only between whole trees and so ends past the target.
        out.reserve(targetSize + (1u << 20));
        out += xmlDocumentStart;
        out += "\n";
        for (int b = 0; b < 200; ++b) {
            out += "   <block name=\"Block" + std::to_string(b) + "\" folder=\"User\\Lib\" kind=\"user\">\n";
            out += "      <doc>A block of the user's library, number " + std::to_string(b) + ".</doc>\n";
            for (int p = 0; p < 4; ++p) {
                out += "      <port name=\"p" + std::to_string(p) + "\" kind=\"" +
                       (p < 2 ? "input" : "output") + "\" type=\"real\" x=\"0\" y=\"" +
                       std::to_string(p * 10) + "\"/>\n";
            }
            out += "   </block>\n";
        }
        out += "   <schematic name=\"Top\" width=\"1200\" height=\"800\">\n";
        out += "      <editor gridsize=\"8\" alignports=\"true\" autovalue=\"true\"/>\n";
        int id = 0;
        // `id` carries on from one tree to the next, so no instance name comes twice.
        while (out.size() < targetSize) {
            writeGroup(out, "      ", 1, id);
        }
        out += "   </schematic>\n";
        out += xmlDocumentEnd;
        out += "\n";
        return out;
    }();
    return text;
}

/// A read-only stream over the document, without copying it.
class MemoryBuffer : public std::streambuf {
public:
    explicit MemoryBuffer(const std::string& text) {
        // `setg` takes non-const pointers, hence the cast; nothing here writes through them. The
        // whole text is one get area, so the inherited `underflow` reports the end once it is used
        // up. The string must outlive the buffer.
        char* begin = const_cast<char*>(text.data());
        setg(begin, begin, begin + text.size());
    }
};

size_t countElementsWithExpat(const std::string& text) {
    size_t count = 0;
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, &count);
    // The lambda captures nothing, so it converts to the plain function pointer that expat wants;
    // the count travels through the user data instead.
    XML_SetStartElementHandler(
        parser, [](void* data, const XML_Char*, const XML_Char**) { ++*static_cast<size_t*>(data); });
    // The text goes in as one final piece, so its size must fit an int. After an error the message
    // is printed and the elements counted so far are still returned.
    if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1) == XML_STATUS_ERROR) {
        std::fprintf(stderr, "expat: %s\n", XML_ErrorString(XML_GetErrorCode(parser)));
    }
    XML_ParserFree(parser);
    return count;
}

// A node that is not an element, such as text, counts 0, so the total compares with expat's start
// tags. The recursion goes as deep as the elements nest.
size_t countElements(const XmlNode& node) {
    const XmlElement* element = node.asElement();
    if (!element) {
        return 0;
    }
    size_t count = 1;
    for (const auto& child : element->children()) {
        count += countElements(*child);
    }
    return count;
}

void BM_XmlParserText(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        // `root` dies at the end of each pass, inside the timed loop, so this figure includes
        // freeing the tree, unlike the one in the summary.
        auto root = XmlParser(std::string_view(text)).parse();
        benchmark::DoNotOptimize(root.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlParserText)->Unit(benchmark::kMillisecond);

void BM_XmlParserStream(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        // A buffer and a stream are made anew for each pass, because the previous ones have been
        // read to their end.
        MemoryBuffer buffer(text);
        std::istream stream(&buffer);
        auto root = XmlParser(stream).parse();
        benchmark::DoNotOptimize(root.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_XmlParserStream)->Unit(benchmark::kMillisecond);

void BM_ExpatCount(benchmark::State& state) {
    const std::string& text = document();
    for (auto _ : state) {
        benchmark::DoNotOptimize(countElementsWithExpat(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ExpatCount)->Unit(benchmark::kMillisecond);

template <typename Run> double bestSeconds(Run run) {
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto result = run();
        // The time is taken while `result` is still alive, so destroying it falls outside the
        // measurement. The shortest of five runs is kept, as the one least disturbed by other
        // work.
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(result);
        best = std::min(best, took.count());
    }
    return best;
}

/// Heap bytes that the tree of `text` holds, as a multiple of the text's size.
double treeRatio(const std::string& text) {
    const size_t before = mallinfo2().uordblks;
    auto root = XmlParser(std::string_view(text)).parse();
    // The parser was a temporary and is gone by now, while `root` is still held, so the difference
    // is what the tree itself keeps.
    const size_t after = mallinfo2().uordblks;
    return static_cast<double>(after - before) / static_cast<double>(text.size());
}

/// Throughputs, their ratio and the tree's heap use, printed once before the benchmark table.
void printSummary() {
    const std::string& text = document();
    const double megabytes = static_cast<double>(text.size()) / (1 << 20);
    auto root = XmlParser(std::string_view(text)).parse();
    const size_t elements = countElements(*root);
    // The tree is released before the timings, so they do not run beside a second copy of it.
    root.reset();
    const size_t expatElements = countElementsWithExpat(text);

    // The tree is freed outside the timed part: expat builds nothing to free.
    const double ours = bestSeconds([&] { return XmlParser(std::string_view(text)).parse(); });
    const double expat = bestSeconds([&] { return countElementsWithExpat(text); });

    std::printf("document: %.1f MB, %zu elements (expat counts %zu)\n", megabytes, elements, expatElements);
    // The operands hold seconds, so the ratio of speeds is the inverse ratio of times: 0.2 s for
    // ours and 0.1 s for expat print 0.50.
    std::printf("XmlParser: %.0f MB/s   expat (count only): %.0f MB/s   ours/expat: %.2f\n", megabytes / ours,
                megabytes / expat, expat / ours);
    std::printf("tree heap: %.2f x the document\n", treeRatio(text));

    // The densest form the program writes: short empty elements without indentation.
    std::string dense = xmlDocumentStart;
    // Each element is only 20 to 24 bytes of text, so the fixed cost of a node weighs far more
    // here than in the indented document.
    for (int i = 0; i < 100000; ++i) {
        dense += "<point x=\"" + std::to_string(i % 1000) + "\" y=\"" + std::to_string(i % 700) + "\"/>";
    }
    dense += xmlDocumentEnd;
    std::printf("tree heap of unindented <point x=\"..\" y=\"..\"/> elements: %.2f x the document\n",
                treeRatio(dense));
}

} // namespace

int main(int argc, char** argv) {
    printSummary();
    return runBenchmarks(argc, argv);
}
