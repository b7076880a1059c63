/*
 * Runs small Lustre nodes through a Simulator and checks the instants, values and log output it
 * produces, along with the calls it makes on its tab. A fake tab turns the calls of interest into
 * strings in a shared list, and a log listener keeps the messages, so expectations are plain text
 * compared in order. The usual path is start, which compiles a node and empties the call list,
 * then force and run, sometimes tune, and finally valueOf. Forces have to be entered again after a
 * tune, because the fake tab does not restore them.
 */
#include "simulation/Simulator.h"

#include "simulation/SignalsTab.h"

#include "compiler/Compiler.h"
#include "compiler/CompilerMessages.h"
#include "compiler/Equation.h"
#include "compiler/Node.h"
#include "foundation/Log.h"
#include "foundation/Options.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// Records into a list it does not own, so that list has to outlive the view. Overrides with empty
// bodies leave no trace, which means a test comparing the whole list says nothing about them.
struct FakeView : SignalsTab {
    std::vector<std::string>* calls;
    explicit FakeView(std::vector<std::string>* calls) : calls(calls) {}
    // std::to_string prints six decimals, so a scale of 1 on an instants axis gives "axis instants
    // 1.000000", the prefix the run test looks for.
    void setTimeAxis(bool showTime, double scale, bool timeColumn, double startTime) override {
        calls->push_back("axis " + std::string(showTime ? "time " : "instants ") + std::to_string(scale) +
                         (timeColumn ? " column " : " ") + std::to_string(startTime));
    }
    void update() override { calls->push_back("update"); }
    void setCursor(int32_t instant) override { calls->push_back("cursor " + std::to_string(instant)); }
    void reset(bool ask) override { calls->push_back(ask ? "reset asking" : "reset"); }
    void reloadPath() override { calls->push_back("reload"); }
    DocumentFrame* frame() override { return nullptr; }
    void setModel(SignalsModel*) override {}
    void setJointView() override {}
    void setPath(const std::string&) override {}
    void zoomOutCompletely() override {}
    // Stays 0 whatever setCursor received; tests check cursor moves through the recorded strings
    // instead.
    int32_t getCursor() override { return 0; }
    void readSettings(const XmlElement&) override {}
};

struct Warnings : LogListener {
    std::vector<std::string> texts;
    std::vector<std::string> all; ///< every level, as "tag text"
    void receive(int level, const std::string& text) override {
        // Warnings are kept here without their tag, so they compare directly with the message
        // text; the other list takes the same message with its tag.
        if (level == LOG_WARNING) {
            texts.push_back(text);
        }
        all.push_back(std::string(Log::tag(level)) + text);
    }
};

class SimulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The simulator owns the view but only gets the address of the options, so a test can
        // change a limit after this point and have it apply to the next start or tune.
        simulator.init(std::make_unique<FakeView>(&calls), &options);
        Log::setListener(&warnings);
    }
    // The listener is a member of the fixture, so it is detached before the fixture is destroyed.
    void TearDown() override { Log::setListener(nullptr); }

    // The source must define a node called "n". A failed assertion leaves only this helper, not
    // the calling test. The recorded calls are emptied last, so a test sees just what happens
    // after the start.
    void start(const std::string& lustre, float sampleTime) {
        compiler.clear();
        compiler.compileLustre(lustre, "test.lus");
        Node* node = compiler.findNode("n");
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(simulator.start(*node, sampleTime, compiler.getMessages()));
        calls.clear();
    }

    /// Forces the signal of that full name in the running simulation.
    void force(const std::string& name, const std::string& text) {
        // Scans by full name and fails the test when no signal matches, so a misspelt name cannot
        // pass as a force that had no effect.
        SimulatorModel& model = simulator.getModel();
        for (int32_t i = 0; i < model.getSignalCount(); ++i) {
            if (model.getFullName(i) == name) {
                ASSERT_TRUE(model.force(i, text));
                return;
            }
        }
        ADD_FAILURE() << "no signal " << name;
    }
    std::string valueOf(const std::string& name) {
        SimulatorModel& model = simulator.getModel();
        const int32_t i = model.findSignal(name);
        // A missing signal gives "(none)" rather than a failure, which lets a test assert that a
        // signal does not exist.
        return i < 0 ? "(none)" : model.getValue(i);
    }

    // Members are destroyed in reverse order, so the simulator goes first, while the call list,
    // options and compiler it was given still exist.
    std::vector<std::string> calls;
    Warnings warnings;
    Options options;
    Compiler compiler;
    Simulator simulator;
};

// Output y equals the index of the instant: 0, 1, 2 and so on.
const char* counter = "node n() returns (y : int); let y = 0 -> pre(y) + 1; tel";

} // namespace

TEST_F(SimulatorTest, RunCommandTextGivesInstantsAndAxis) {
    const std::string warning = "WARNING: Sample time is non-positive; ignoring requested simulation time.";
    struct Case {
        const char* text;
        float sampleTime;
        int32_t instants;
        bool timeAxis;
        bool warned;
    };
    // A plain number is a count, cut to an integer and at least 1: "2.9" gives 2, "-3" gives 1.
    // With a unit, the span is divided by the sample time: "0,5s" at 0.001 gives 500, "2.6 ms"
    // gives 3, and "400us" is lifted to 1. Units are case-sensitive, so "5S" counts 5 instants.
    // With a sample time of 0 the unit is dropped with a warning, and "25ms" runs 25 instants.
    const Case cases[] = {
        {"10", 0.001f, 10, false, false},   {"", 0.001f, 1, false, false},
        {"abc", 0.001f, 1, false, false},   {"-3", 0.001f, 1, false, false},
        {"2.9", 0.001f, 2, false, false},   {"10   ", 0.001f, 10, false, false},
        {"1s", 0.001f, 1000, true, false},  {"10ms", 0.001f, 10, true, false},
        {"10 ms", 0.001f, 10, true, false}, {"2.6 ms", 0.001f, 3, true, false},
        {"0,5s", 0.001f, 500, true, false}, {"400us", 0.001f, 1, true, false},
        {"1500ns", 0.001f, 1, true, false}, {"2.5ms", 0.001f, 2, true, false},
        {"s", 0.001f, 1, false, false},     {"ms", 0.001f, 1, false, false},
        {"5S", 0.001f, 5, false, false},    {"5 sec", 0.001f, 5, false, false},
        {"nan s", 0.001f, 1, false, false}, {"1s", 0.0f, 1, false, true},
        {"25ms", 0.0f, 25, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\" at " + std::to_string(c.sampleTime));
        start(counter, c.sampleTime);
        // Drops whatever the start logged, so that only warnings from the run are compared.
        warnings.texts.clear();
        simulator.run(c.text);
        EXPECT_EQ(simulator.getModel().getInstantCount(), c.instants);
        // Fatal on purpose, since the next lines index both entries.
        ASSERT_EQ(calls.size(), 2u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. For a time axis the scale is left unchecked.
        EXPECT_EQ(calls[0].rfind(c.timeAxis ? "axis time " : "axis instants 1.000000", 0), 0u) << calls[0];
        EXPECT_EQ(calls[1], "update");
        EXPECT_EQ(warnings.texts, c.warned ? std::vector<std::string>{warning} : std::vector<std::string>{});
    }
}

TEST_F(SimulatorTest, HugeOrInfiniteSpansSaturateTheCount) {
    // At 0.001 s per instant, "1e30s" asks for about 1e33 instants, far beyond int32_t, so the
    // count has to be clamped before conversion. The value 1e300 fits a double but not a float.
    for (const char* text : {"1e30s", "inf s", "1e300 s"}) {
        EXPECT_EQ(parseRunCommand(text, 0.001f).instants, std::numeric_limits<int32_t>::max()) << text;
    }
    // The buffer limit then ends the run with its own message, and the tab shows what was computed.
    options.maxsimulatordatasize = 1 << 16;
    start(counter, 0.001f);
    // A try block is used in place of EXPECT_THROW because the message text is checked too.
    try {
        simulator.run("inf s");
        ADD_FAILURE() << "the run ended without the buffer limit";
    } catch (const ApplicationException& e) {
        EXPECT_NE(std::string(e.what()).find("buffer"), std::string::npos) << e.what();
    }
    // Rows computed before the limit was hit stay in the model, and the tab is still told to
    // update.
    EXPECT_GT(simulator.getModel().getInstantCount(), 0);
    EXPECT_EQ(calls.back(), "update");
}

TEST_F(SimulatorTest, FailedRunStillUpdatesTheTab) {
    // Here c runs 0, 1, 2, 3, so the divisor 3 - c reaches zero at the fourth instant. The three
    // instants before it give y = 3, 5 and 10 and remain counted.
    start("node n() returns (y : int); var c : int; let c = 0 -> pre(c) + 1; y = 10 / (3 - c); tel", 0.001f);
    EXPECT_THROW(simulator.run("10"), ApplicationException);
    EXPECT_EQ(simulator.getModel().getInstantCount(), 3);
    EXPECT_EQ(calls.back(), "update");
}

TEST_F(SimulatorTest, StartResetsTheTabAndCursorIsClamped) {
    calls.clear();
    // Compiles and starts by hand, because the fixture's start would erase the very calls checked
    // here.
    compiler.compileLustre(counter, "test.lus");
    ASSERT_TRUE(simulator.start(*compiler.findNode("n"), 0.001f, compiler.getMessages()));
    EXPECT_EQ(calls, (std::vector<std::string>{"reset asking", "reload"}));
    simulator.run("4");
    calls.clear();
    // Four instants have indices 0 to 3, so -5 becomes 0, while 4 and 100 both become 3.
    for (int32_t instant : {-5, 2, 4, 100}) {
        simulator.setCursor(instant);
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"cursor 0", "cursor 2", "cursor 3", "cursor 3"}));
    simulator.clearModelFiles();
    EXPECT_FALSE(simulator.isRunning());
}

TEST_F(SimulatorTest, AStartOrTuneThatFailsMakesTheTabForgetItsRows) {
    const char* lustre = "node n(a : int) returns (y : int); let y = a + 1; tel\n"
                         "node k(const c : int) returns (y : int); let y = c; tel";
    const int budget = options.maxsimulatordatasize;
    struct Case {
        const char* failure;
        bool tune;
        bool throws;
    };
    // A start can fail by returning false, as with node k and its const input, or by throwing when
    // the buffer is too small. On a throw the assignment to started never happens and it stays
    // true, so its expected value equals the throws flag in each row.
    for (const Case& k : {Case{"set-up findings", false, false}, Case{"buffer limit", false, true},
                          Case{"buffer limit while tuning", true, true}}) {
        SCOPED_TRACE(k.failure);
        // An earlier row may have left the limit at 8, which would make the start below throw.
        options.maxsimulatordatasize = budget;
        start(lustre, 0.001f);
        simulator.run("3");
        // Leaves a force in place, so the final check also shows that the reset does not ask about
        // it.
        force("y", "4");
        calls.clear();
        bool started = true;
        if (k.throws) {
            options.maxsimulatordatasize = 8; // not two rows
            EXPECT_THROW(started = k.tune ? simulator.tune(*compiler.findNode("n"))
                                          : simulator.start(*compiler.findNode("n"), 0.001f,
                                                            compiler.getMessages()),
                         ApplicationException);
        } else {
            started = simulator.start(*compiler.findNode("k"), 0.001f, compiler.getMessages());
        }
        EXPECT_TRUE(started == k.throws); // unchanged when it threw
        EXPECT_FALSE(simulator.isRunning());
        EXPECT_EQ(simulator.getModel().getSignalCount(), 0);
        // No question about force values: the emptied model has nothing to force.
        EXPECT_EQ(calls, std::vector<std::string>{"reset"});
    }
}

TEST_F(SimulatorTest, TuneAddsAShadowOutputComputedByTheWriterOfEachForcedOutput) {
    // z reads y before y's own equation: the shadow must copy the writer, not the reader.
    const char* lustre =
        "node n(a, b : int) returns (z, y, w : int); let z = y * 2; y = a + b; w = a - 1; tel";
    start(lustre, 0.001f);
    force("a", "2");
    force("b", "5");
    // Gives the model instants to lose, so the count of 0 after the tune shows a restart.
    simulator.run("3");
    force("y", "3");
    calls.clear();
    ASSERT_TRUE(simulator.tune(*compiler.findNode("n")));
    EXPECT_EQ(calls, (std::vector<std::string>{"reset asking", "reload"}));
    EXPECT_TRUE(simulator.isRunning());
    EXPECT_EQ(simulator.getModel().getInstantCount(), 0);
    // The tab would apply the stored forces again; here the test does.
    force("a", "2");
    force("b", "5");
    force("y", "3");
    simulator.run("2");
    // With a = 2 and b = 5 the equation for y gives 7, which appears in the shadow @y. The forced
    // 3 stays in y and is what z reads, giving 3 * 2 = 6.
    EXPECT_EQ(valueOf("y"), "3");
    EXPECT_EQ(valueOf("@y"), "7");
    EXPECT_EQ(valueOf("z"), "6");
    EXPECT_EQ(valueOf("@w"), "(none)") << "w is not forced";
    EXPECT_EQ(simulator.getModel().getKind(simulator.getModel().findSignal("@y")), 2);
    // The first equation naming y in the copy is the reader z = y * 2, which the tuner passed over.
    const Node* clone = simulator.getTuner().getClone();
    const Equation* first = clone->findEquationUsing(clone->findVariable("y"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getActualName("o"), "z");

    // A second tune starts from the project's node again, with constants copied as constants.
    start("node n(a : real) returns (y : real); let y = a * 0.5 + 1.0; tel", 0.001f);
    force("a", "4");
    // Only the presence of this force at tuning time matters: y is not forced again afterwards,
    // yet @y exists and gives 4 * 0.5 + 1.0 = 3.
    force("y", "0");
    ASSERT_TRUE(simulator.tune(*compiler.findNode("n")));
    force("a", "4");
    simulator.run("1");
    EXPECT_EQ(valueOf("@y"), "3");
    EXPECT_EQ(simulator.getTuner().getMessages().errorCount(), 0u);
}

TEST_F(SimulatorTest, TuneWithoutForcedOutputsRestartsUnchanged) {
    start(counter, 0.001f);
    simulator.run("5");
    const int32_t signals = simulator.getModel().getSignalCount();
    ASSERT_TRUE(simulator.tune(*compiler.findNode("n")));
    EXPECT_EQ(simulator.getModel().getSignalCount(), signals);
    simulator.run("2");
    // Two instants after the restart y is 1; had the earlier five been continued, it would be 6.
    EXPECT_EQ(valueOf("y"), "1");
}

TEST_F(SimulatorTest, TunerMessagesGoToTheLog) {
    Tuner& tuner = simulator.getTuner();
    CompilerMessages& messages = tuner.getMessages();
    messages.addInfo("Flattening n.");
    messages.addWarning(3017, "Type clash.");
    messages.addError(2006, "Recursion in node n.");
    messages.addDetail("called by m");
    warnings.all.clear();
    // Codes are put in brackets before the text, warnings also get the word "Warning:", and a
    // detail line is indented and logged at the level of the error it follows.
    tuner.reportMessages();
    EXPECT_EQ(warnings.all,
              (std::vector<std::string>{std::string(Log::tag(LOG_NOTE)) + "Flattening n.",
                                        std::string(Log::tag(LOG_WARNING)) + "[3017] Warning: Type clash.",
                                        std::string(Log::tag(LOG_ERROR)) + "[2006] Recursion in node n.",
                                        std::string(Log::tag(LOG_ERROR)) + "   called by m"}));
}
