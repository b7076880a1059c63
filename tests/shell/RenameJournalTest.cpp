// A rename cut short between two of its files: killed at random moments
// over large files, and the journals it leaves, whole, cut short, damaged or
// planted, read by the next open.

#include "ControllerFixture.h"
#include "support/PropertyRuns.h"
#include "support/TestSupport.h"

#include "foundation/Files.h"
#include "shell/Controller.h"
#include "shell/FileWriter.h"
#include "shell/RenameJournal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <poll.h>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

/// The system's writer, but the saves counted in `failing` fail as on a full disk.
class CountingWriter : public FileWriter {
public:
    // This and write() go straight to the system's writer and are not counted, so the numbers in
    // `failing` refer to calls of save() alone.
    bool isReadOnly(const std::string& path) override { return systemFileWriter().isReadOnly(path); }
    bool write(const std::string& path, const std::string& content, std::string& reason) override {
        return systemFileWriter().write(path, content, reason);
    }
    bool save(const std::string& path, const std::string& content, SaveFailure& failure) override {
        // The number is taken before the lookup, so saves count from 1 and a failed save uses up
        // its number too. With failing = {2, 3}, save 1 goes through, saves 2 and 3 return false
        // without touching their file, and save 4 goes through again.
        if (failing.count(++saves) != 0) {
            failure.step = SaveStep::Write;
            failure.reason = "No space left on device";
            return false;
        }
        return systemFileWriter().save(path, content, failure);
    }
    // Set back to 0 right before the rename under test; otherwise the saves made earlier would
    // shift which of its files fails.
    int saves = 0;
    std::set<int> failing;
};

// Starts a controller whose saves go through `writer`, so that a test can cut a rename short at a
// chosen save. What a cut rename leaves is then read back either by opening a file or project with
// the controller or by recoverRenames() directly, and judged by three things: the bytes of the
// files, the journals left in each folder and the messages of the view.
class RenameJournalTest : public ControllerFixture {
protected:
    // The controller is started in the body and not by the base class, because `writer` is a
    // member of this class and does not exist before the base is built.
    RenameJournalTest() : ControllerFixture("journal-program", "journal-docs") { startController(&writer); }
    // The controller goes before the writer it holds.
    ~RenameJournalTest() override { controller.reset(); }

    /// The program's files left in the folder: save temporaries and journals.
    static std::vector<std::string> leftovers(const std::filesystem::path& folder) {
        // Looks at the names in this one folder and not below it, so a test over several folders
        // has to ask for each. The pattern covers the journals (".quenta-rename.") as well as the
        // temporary files of saves (".quenta-save.").
        std::vector<std::string> found;
        for (const std::string& name : entriesOf(folder)) {
            if (name.find(".quenta-") != std::string::npos) {
                found.push_back(name);
            }
        }
        return found;
    }
    CountingWriter writer;
    /// Whether a message of the pane holds `text`.
    bool said(const std::string& text) const {
        // A part of a line is enough. That makes EXPECT_FALSE(said(...)) the stronger check: the
        // text may not occur in any line since the messages were last cleared.
        return std::any_of(view.messages.begin(), view.messages.end(),
                           [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    // The recovery alone, without opening anything in the controller. The messages are cleared
    // first, so that a test can compare the whole list with what this one recovery said.
    void recover(const std::string& path) {
        view.messages.clear();
        recoverRenames({path});
    }
    /// A project of the sheet Alpha and Lustre `callers` of it, opened, and
    /// a rename of Alpha cut short: the first caller is written, the second
    /// fails, and the first refuses its old text. The project's path.
    std::string cutShortRename(const std::vector<std::string>& callers) {
        file("Alpha.tvs", passSchematic("Alpha"));
        std::string members;
        for (const std::string& name : callers) {
            // The node name carries the file name, so the callers do not define the same node
            // twice. The callers are listed before Alpha.tvs in the project, which makes the first
            // of them the first file to be written.
            file(name + ".lus", "node N" + name + "(x : int) returns (y : int); let y = Alpha(x); tel\n");
            members += "      <file filename=\"" + name + ".lus\"/>\n";
        }
        const std::string path = project("p.tvp", members + "      <file filename=\"Alpha.tvs\"/>\n");
        EXPECT_TRUE(controller->openFile(path));
        writer.saves = 0;
        // With callers one and two: save 1 writes one.lus, save 2 is two.lus and is refused, save
        // 3 would put the old text back into one.lus and is refused as well. One file is then new
        // and the others old, which is why the journal has to stay.
        writer.failing = {2, 3};
        dialogs.clear();
        dialogs.answerButton(IDOK);
        EXPECT_FALSE(controller->renameBlock("Alpha", "Beta"));
        EXPECT_EQ(leftovers(files.dir()).size(), 1u);
        // The recovery at the next open saves through the same writer, so it must be free to
        // succeed.
        writer.failing.clear();
        return path;
    }
};

// ---- A rename killed ----

/// A node of `bytes` bytes of Lustre text that calls Alpha.
std::string largeCaller(int index, std::size_t bytes) {
    // One line that calls Alpha, then comment lines of 80 bytes until the size is reached, so the
    // text may end up to 79 bytes beyond it. For index 1 and 200 bytes: 58 + 80 + 80 = 218. The
    // padding does not name Alpha; it only makes each write take longer.
    std::string text =
        "node N" + std::to_string(index) + "(x : int) returns (y : int); let y = Alpha(x); tel\n";
    const std::string line = "-- " + std::string(76, 'p') + "\n";
    while (text.size() < bytes) {
        text += line;
    }
    return text;
}

// Times one whole rename in a child to learn when its files are being replaced, then kills further
// renames at random moments, most of them in that window. After each kill another child opens the
// project and reports by its exit code what it found. The parent's controller never renames
// anything, so every fork starts from the same loaded project.
TEST_F(RenameJournalTest, ARenameKilledAtAnyMomentLeavesEveryFileOldOrEveryFileNew) {
    // Eight large callers, the block's sheet and the project that names it
    // as its top-level node: ten files that the rename writes one after the other.
    const std::size_t callerBytes = property_runs::isLong() ? std::size_t(4) << 20 : std::size_t(1) << 20;
    std::map<std::string, std::string> before;
    before["Alpha.tvs"] = passSchematic("Alpha");
    std::string members = "      <file filename=\"Alpha.tvs\"/>\n";
    for (int i = 1; i <= 8; ++i) {
        const std::string name = "c" + std::to_string(i) + ".lus";
        before[name] = largeCaller(i, callerBytes);
        members += "      <file filename=\"" + name + "\"/>\n";
    }
    before["p.tvp"] =
        "<quentafile version=\"1.0\">\n   <project>\n" + members +
        "      <simulator toplevelnode=\"Alpha\" sampletime=\"0.01\"/>\n   </project>\n</quentafile>\n";
    // Rewrites the ten files but removes nothing. It needs no more, since a journal or temporary
    // file that outlives an open is reported as LeftOver and ends the test before the next round.
    const auto restore = [&] {
        for (const auto& [name, text] : before) {
            files.write(name, text);
        }
    };
    restore();
    const std::string project = files.path("p.tvp");
    ASSERT_TRUE(controller->openFile(project));
    ASSERT_NE(controller->getLibrary().findBlock("Alpha"), nullptr);

    // The rename in a child, killed after `delay`; the controller of this
    // process stays as it is for the next one.
    const auto renameInChild = [&](std::chrono::microseconds delay) {
        // The answer is queued before the fork, because the child takes a copy of the dialogs as
        // they are then. The parent's own copy of the answer is not used up, so it is cleared
        // after the wait.
        dialogs.clear();
        dialogs.answerButton(IDOK);
        const pid_t child = ::fork();
        // _exit ends the copy without running the fixture's destructors, the exit handlers or the
        // rest of the test a second time.
        if (child == 0) {
            ::_exit(controller->renameBlock("Alpha", "Beta") ? 0 : 1);
        }
        ::usleep(useconds_t(delay.count()));
        ::kill(child, SIGKILL);
        // The child may have finished before the signal. It then remains as a zombie, so its id
        // cannot have passed to another process, the kill has no effect, and the wait collects it;
        // the rename is simply whole.
        int status = 0;
        ::waitpid(child, &status, 0);
        dialogs.clear();
        return status;
    };
    // A whole rename first, watched: when its files begin to be replaced
    // (the first save's temporary file after its journal) and when they all
    // have been (the journal goes).
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // The watch is in place before the child starts, so the creation of the journal cannot be
    // missed. It is non-blocking, so that the read loop below ends when no event is queued.
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, files.folder().c_str(), IN_CREATE | IN_DELETE), 0);
    dialogs.answerButton(IDOK);
    const auto started = std::chrono::steady_clock::now();
    const auto elapsed = [&started] {
        return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                     started);
    };
    const pid_t whole = ::fork();
    if (whole == 0) {
        ::_exit(controller->renameBlock("Alpha", "Beta") ? 0 : 1);
    }
    bool journal = false;
    // Both are -1 until their event is seen. `replacing` is set once, by the first save temporary
    // after the journal was created; an earlier one would not belong to the replacing. `replaced`
    // is set when a journal is removed.
    std::chrono::microseconds replacing{-1};
    std::chrono::microseconds replaced{-1};
    int status = 0;
    while (::waitpid(whole, &status, WNOHANG) == 0) {
        pollfd events{watch, POLLIN, 0};
        ::poll(&events, 1, 2);
        // Aligned because the bytes are read in place as inotify_event structures through the cast
        // below.
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                // An event is a fixed header followed by `len` bytes of name, which include
                // padding. With a header of 16 and a len of 32 the next event starts 48 bytes
                // further on.
                at += ssize_t(sizeof(inotify_event) + event->len);
                // The padding is zero bytes, and building the string from the pointer stops at the
                // first of them. An event without a name has nothing to read after its header.
                const std::string name = event->len > 0 ? event->name : "";
                if (RenameJournal::isJournalName(name)) {
                    journal = journal || (event->mask & IN_CREATE) != 0;
                    if ((event->mask & IN_DELETE) != 0) {
                        replaced = elapsed();
                    }
                } else if (journal && replacing.count() < 0 &&
                           name.find(".quenta-save.") != std::string::npos) {
                    replacing = elapsed();
                }
            }
        }
    }
    const auto renameTime = elapsed();
    ::close(watch);
    dialogs.clear();
    // A rename that failed would give times that say nothing about a whole one, so the kills are
    // not tried at all then.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GE(replacing.count(), 0);
    ASSERT_GE(replaced.count(), replacing.count());
    std::map<std::string, std::string> after;
    for (const auto& [name, text] : before) {
        // The new texts are taken from a real rename, not written out here. Each must differ from
        // the old one, or that file could not tell "all old" from "all new".
        after[name] = readBinaryFile(files.path(name));
        EXPECT_NE(after[name], text) << name;
    }
    EXPECT_EQ(leftovers(files.dir()), std::vector<std::string>{});

    // The values double as the exit codes of the child that opens the project: 0 and 1 are the two
    // good ends, 2 to 4 the bad ones. A child that did not exit by itself is reported as -1.
    enum Outcome { AllOld, AllNew, Mixed, LeftOver, Messages };
    // The project opened again in a child, as the user opens it after the
    // kill: which state it finds, and whether it compiles.
    const auto openInChild = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            view.messages.clear();
            if (!controller->openFile(project)) {
                ::_exit(Messages);
            }
            // Both begin true and each file can only take them away. Four new files among six old
            // ones clear both, and so does a single file that holds neither text, such as one
            // written halfway; either way the outcome is Mixed.
            bool old = true;
            bool renamed = true;
            for (const auto& [name, text] : before) {
                const std::string now = readBinaryFile(files.path(name));
                old = old && now == text;
                renamed = renamed && now == after.at(name);
            }
            if (!old && !renamed) {
                ::_exit(Mixed);
            }
            if (!leftovers(files.dir()).empty()) {
                ::_exit(LeftOver);
            }
            for (const std::string& line : view.messages) {
                if (line.find("] ") != std::string::npos) {
                    // The child's view is lost with the child, so the line goes to stderr before
                    // it exits.
                    std::fprintf(stderr, "%s\n", line.c_str());
                    ::_exit(Messages);
                }
            }
            ::_exit(old ? AllOld : AllNew);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    std::mt19937 random(property_runs::firstSeed());
    const int kills = property_runs::sequences(4);
    std::map<int, int> outcomes;
    for (int kill = 0; kill < kills; ++kill) {
        restore();
        // One kill in three at any moment up to a little past the whole
        // rename, the others while its files are replaced.
        const auto span = kill % 3 == 0 ? renameTime * 6 / 5 : replaced - replacing;
        // The + 1 makes the end of the span reachable and keeps the divisor from being zero when
        // the span is.
        const auto delay = (kill % 3 == 0 ? std::chrono::microseconds(0) : replacing) +
                           std::chrono::microseconds(random() % uint64_t(span.count() + 1));
        renameInChild(delay);
        const int outcome = openInChild();
        ++outcomes[outcome];
        // ASSERT rather than EXPECT: the next round relies on this one having left no journal
        // behind.
        ASSERT_TRUE(outcome == AllOld || outcome == AllNew)
            << "kill " << kill << " after " << delay.count() << " us: outcome " << outcome;
    }
    std::printf(
        "%d kills in a rename of %lld us (files replaced from %lld to %lld us): %d all old, %d all new\n",
        kills, static_cast<long long>(renameTime.count()), static_cast<long long>(replacing.count()),
        static_cast<long long>(replaced.count()), outcomes[AllOld], outcomes[AllNew]);
}

TEST_F(RenameJournalTest, ARenameWhoseFilesRefuseTheOldTextBackIsFinishedAtTheNextOpen) {
    const std::string path = cutShortRename({"one", "two"});
    // The first dialog is the question that was answered with OK, the second the report of the
    // failure.
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_NE(
        dialogs.shown()[1].text.find("\nEvery file takes the new name when one of them is opened again."),
        std::string::npos)
        << dialogs.shown()[1].text;

    view.messages.clear();
    ASSERT_TRUE(controller->openFile(path));
    // one.lus is not named: it held its new text before this open. The message lists just the
    // files that the recovery itself wrote.
    EXPECT_TRUE(said("A rename that was cut short was finished: " + files.path("two.lus") + ", " +
                     files.path("Alpha.tvs") + " took it."));
    EXPECT_NE(readBinaryFile(files.path("one.lus")).find("Beta(x)"), std::string::npos);
    EXPECT_NE(readBinaryFile(files.path("two.lus")).find("Beta(x)"), std::string::npos);
    EXPECT_NE(controller->getLibrary().findBlock("Beta"), nullptr);
    EXPECT_EQ(leftovers(files.dir()), std::vector<std::string>{});
}

// For each layout the rename is run once whole, to learn the new texts, and is then cut after 1,
// 2, up to all but one of its files. After each cut the folders are taken away, moved or copied as
// `change` says and a project is opened. The point throughout is which files an open may write:
// those of the project it opened, wherever that lies now, and not those at the paths the journals
// were written with.
TEST_F(RenameJournalTest, ARenameCutShortIsKeptWhileAFolderIsAwayAndFinishedWhereItsProjectMoved) {
    // The project folder proj, and for two of its callers a folder of their
    // own: usb/lib beside it or proj/lib in it. Six files, or four with every
    // file in proj.
    enum class Change {
        /// The folder of two callers away (a disk not mounted), a save, the folder back.
        Away,
        // proj is renamed to proj-moved, so the paths listed in its journals no longer exist,
        // while a callers' folder outside proj stays where it was.
        Moved,
        /// Moved, then a new project at the old path with a copy of proj/lib, journal and all.
        MovedAndOldPathReused,
        /// Copied, the original left in place: the copy opened first.
        CopyFirst,
        // Copied in the same way, but the original is opened first and the copy has to finish its
        // own rename afterwards.
        OriginalFirst,
    };
    struct Layout {
        const char* what;
        /// The callers' folder (empty: every file in proj).
        const char* lib;
        Change change;
    };
    const Layout layouts[] = {
        {"a folder of the rename away", "usb/lib", Change::Away},
        {"the project folder moved", "", Change::Moved},
        {"the project folder moved, a folder of its members in place", "usb/lib", Change::Moved},
        {"the project folder moved with a folder of members in it", "proj/lib", Change::Moved},
        {"the project folder moved and a new project at its old path", "proj/lib",
         Change::MovedAndOldPathReused},
        {"the project copied, the copy opened first", "proj/lib", Change::CopyFirst},
        {"the project copied, the original opened first", "proj/lib", Change::OriginalFirst},
    };
    int layoutIndex = 0;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.what);
        // Each layout in a folder of its own, the project before it left as it is.
        const std::string root = "layout" + std::to_string(++layoutIndex) + "/";
        const auto at = [&](const std::string& name) { return files.path(root + name); };
        const std::string lib = layout.lib;
        // The callers' folder as the project file names it, relative to proj. `lib` itself is
        // relative to the layout's root, hence the step up for the folder beside proj.
        const std::string libMember = lib.empty()         ? ""
                                      : lib == "usb/lib" ? "../usb/lib/"
                                                         : "lib/";
        std::map<std::string, std::string> before;
        std::string members = "      <file filename=\"Alpha.tvs\"/>\n";
        before["proj/Alpha.tvs"] = passSchematic("Alpha");
        for (int i = 1; i <= 4; ++i) {
            const std::string name = "c" + std::to_string(i) + ".lus";
            const std::string member = (i > 2 ? libMember : "") + name;
            // c1 and c2 lie in proj, c3 and c4 in the callers' folder. Normalizing turns
            // "proj/../usb/lib/c3.lus" into "usb/lib/c3.lus", so a key that begins with "proj/"
            // means a file that moves with the project; `in` below depends on that.
            before[std::filesystem::path("proj/" + member).lexically_normal().string()] = largeCaller(i, 200);
            members += "      <file filename=\"" + member + "\"/>\n";
        }
        before["proj/p.tvp"] =
            "<quentafile version=\"1.0\">\n   <project>\n" + members +
            "      <simulator toplevelnode=\"Alpha\" sampletime=\"0.01\"/>\n   </project>\n</quentafile>\n";
        const auto restore = [&] {
            // Whole folders are removed, not only rewritten, so the journals, moved folders and
            // copies of the cut before are gone as well.
            for (const char* folder : {"proj", "proj-moved", "usb"}) {
                std::filesystem::remove_all(at(folder));
            }
            std::filesystem::create_directories(at("proj"));
            if (!lib.empty()) {
                std::filesystem::create_directories(at(lib));
            }
            for (const auto& [name, text] : before) {
                files.write(root + name, text);
            }
        };
        // A file of the project, in proj or where the change put that project
        // (a caller's folder away: where it is kept meanwhile).
        bool libAway = false;
        // substr(4) drops "proj" and keeps the slash: "proj/lib/c3.lus" looked up in proj-moved
        // becomes "proj-moved/lib/c3.lus". A name outside proj ignores `where`, since that folder
        // is shared by the project and its copy or new place.
        const auto in = [&](const std::string& where, const std::string& name) {
            if (!name.starts_with("proj/")) {
                return readBinaryFile(at(libAway && name.starts_with(lib + "/")
                                              ? lib + "-away" + name.substr(lib.size())
                                              : name));
            }
            return readBinaryFile(at(where + name.substr(4)));
        };
        // The whole rename once, for the new texts.
        restore();
        // Runs with no save set to fail, as each cut below clears `failing` after its rename, and
        // so it also shows that the layout can be renamed at all.
        ASSERT_TRUE(controller->openFile(at("proj/p.tvp")));
        dialogs.clear();
        dialogs.answerButton(IDOK);
        ASSERT_TRUE(controller->renameBlock("Alpha", "Beta"));
        std::map<std::string, std::string> after;
        for (const auto& [name, text] : before) {
            after[name] = readBinaryFile(at(name));
            ASSERT_NE(after[name], text) << name;
        }
        // Six in every layout: Alpha.tvs, the four callers and the project file, which names Alpha
        // as its top-level node.
        const int replacements = int(before.size());
        // Every file of the project at `where` (proj, proj-moved) took the rename.
        const auto finishedIn = [&](const std::string& where) {
            for (const auto& [name, text] : before) {
                EXPECT_EQ(in(where, name), after[name]) << where << ": " << name;
            }
            EXPECT_EQ(leftovers(at(where)), std::vector<std::string>{});
            if (!lib.empty()) {
                // The journals of a rename lie one in each folder it changes, so the callers'
                // folder is checked too. Within proj it moved along with the project; beside proj
                // it did not.
                EXPECT_EQ(leftovers(lib == "usb/lib" ? at(lib) : at(where + "/lib")), std::vector<std::string>{});
            }
        };
        // Cut short after each count of files replaced but none and all.
        for (int replaced = 1; replaced < replacements; ++replaced) {
            SCOPED_TRACE("cut after " + std::to_string(replaced) + " of " + std::to_string(replacements));
            dialogs.clear();
            dialogs.answerButton(IDNO);
            // The project is closed before its files are replaced beneath it. The No is there in
            // case the close asks about unsaved changes.
            ASSERT_TRUE(controller->closeProject());
            restore();
            ASSERT_TRUE(controller->openFile(at("proj/p.tvp")));
            // The next save fails, and so does every file's way back.
            writer.saves = 0;
            writer.failing.clear();
            // With replaced = 3, saves 1 to 3 go through, save 4 fails, and saves 5, 6 and 7 are
            // the three files' way back, which fail too: 4 to 2 * 3 + 1.
            for (int save = replaced + 1; save <= 2 * replaced + 1; ++save) {
                writer.failing.insert(save);
            }
            dialogs.clear();
            dialogs.answerButton(IDOK);
            ASSERT_FALSE(controller->renameBlock("Alpha", "Beta"));
            writer.failing.clear();
            std::map<std::string, std::string> cut;
            int renamed = 0;
            // The map is in order of names, not in the order of the writes, so this checks that
            // each file is wholly old or wholly new and that exactly `replaced` of them are new,
            // not which ones.
            for (const auto& [name, text] : before) {
                cut[name] = readBinaryFile(at(name));
                renamed += cut[name] == after[name] ? 1 : 0;
                ASSERT_TRUE(cut[name] == after[name] || cut[name] == text) << name;
            }
            ASSERT_EQ(renamed, replaced);
            const auto stillCut = [&](const std::string& where) {
                for (const auto& [name, text] : before) {
                    EXPECT_EQ(in(where, name), cut[name]) << where << ": " << name;
                }
            };
            view.messages.clear();
            dialogs.clear();
            switch (layout.change) {
            case Change::Away: {
                std::filesystem::rename(at(lib), at(lib + "-away"));
                libAway = true;
                ASSERT_TRUE(controller->openFile(at("proj/p.tvp")));
                // Nothing changes, every journal stays, and the folder away
                // is named once. Its members stay in the project, which is
                // not changed by them and is not saved over the rename's file.
                stillCut("proj");
                const std::string kept =
                    "A rename that was cut short could not be finished: its folder " + at(lib) +
                    "/ cannot be reached. Its journals were kept, and its files may disagree until an open "
                    "that reaches every folder it changed finishes it.";
                // Exactly one message, although more than one file is out of reach.
                EXPECT_EQ(std::count(view.messages.begin(), view.messages.end(), kept), 1)
                    << (view.messages.empty() ? "" : view.messages[0]);
                EXPECT_TRUE(said("/usb/lib/c3.lus cannot be reached; it stays in the project."));
                EXPECT_FALSE(said("removed from the project"));
                EXPECT_EQ(controller->getProject().getFileCount(), 5);
                EXPECT_FALSE(controller->getProject().isModified());
                // Marked as modified so that there is something to save. While the rename is
                // pending the save must be refused: the project file on disk may already be the
                // renamed one, and the project in memory would overwrite it.
                controller->getProject().setModified();
                EXPECT_THROW(controller->saveProject(""), ApplicationException);
                EXPECT_EQ(readBinaryFile(at("proj/p.tvp")), cut["proj/p.tvp"]);
                EXPECT_EQ(leftovers(at("proj")).size(), 1u);
                EXPECT_EQ(leftovers(at(lib + "-away")).size(), 1u);
                // The folder back, the next open finishes the rename.
                std::filesystem::rename(at(lib + "-away"), at(lib));
                libAway = false;
                view.messages.clear();
                dialogs.clear();
                // The project still counts as modified from the step above. Answering No to a
                // question about it keeps the open from saving over the rename's file.
                dialogs.answerButton(IDNO);
                ASSERT_TRUE(controller->openFile(at("proj/p.tvp")));
                finishedIn("proj");
                EXPECT_TRUE(said("A rename that was cut short was finished: "));
                break;
            }
            case Change::Moved:
            case Change::MovedAndOldPathReused: {
                std::filesystem::rename(at("proj"), at("proj-moved"));
                // What lies at the old path once it is in use again, journal included: after the
                // open its names and bytes must be the same. It stays empty for a plain move, and
                // the checks on it then have nothing to do.
                std::map<std::string, std::string> reused;
                if (layout.change == Change::MovedAndOldPathReused) {
                    std::filesystem::create_directories(at("proj"));
                    std::filesystem::copy(at("proj-moved/lib"), at("proj/lib"),
                                          std::filesystem::copy_options::recursive);
                    for (const std::string& name : entriesOf(at("proj/lib"))) {
                        reused[name] = readBinaryFile(at("proj/lib/" + name));
                    }
                }
                ASSERT_TRUE(controller->openFile(at("proj-moved/p.tvp")));
                finishedIn("proj-moved");
                EXPECT_TRUE(said("A rename that was cut short was finished: "));
                // The slash at the end matters: "proj-moved/" does not contain "proj/", so this
                // finds the old path alone.
                EXPECT_FALSE(said(at("proj/")));
                // Nothing under the old path is written or removed.
                for (const auto& [name, text] : reused) {
                    EXPECT_EQ(readBinaryFile(at("proj/lib/" + name)), text) << name;
                }
                if (!reused.empty()) {
                    EXPECT_EQ(entriesOf(at("proj/lib")).size(), reused.size());
                }
                break;
            }
            case Change::CopyFirst:
            case Change::OriginalFirst: {
                // The copied journals still list the original's paths, so both projects hold
                // journals that appear to speak of the same folder.
                std::filesystem::copy(at("proj"), at("proj-moved"), std::filesystem::copy_options::recursive);
                const bool copyFirst = layout.change == Change::CopyFirst;
                ASSERT_TRUE(controller->openFile(at(copyFirst ? "proj-moved/p.tvp" : "proj/p.tvp")));
                finishedIn(copyFirst ? "proj-moved" : "proj");
                // Opening one of the two must leave the other exactly as the cut left it, and its
                // journals must still serve when it is opened in turn.
                stillCut(copyFirst ? "proj" : "proj-moved");
                EXPECT_TRUE(said("A rename that was cut short was finished: "));
                view.messages.clear();
                ASSERT_TRUE(controller->openFile(at(copyFirst ? "proj/p.tvp" : "proj-moved/p.tvp")));
                finishedIn("proj");
                finishedIn("proj-moved");
                EXPECT_TRUE(said("A rename that was cut short was finished: "));
                break;
            }
            }
        }
    }
}

// ---- Journals found by an open ----

TEST_F(RenameJournalTest, AJournalCutShortOrDamagedIsDroppedAndAWholeOneIsFinished) {
    files.write("x.lus", "old x");
    files.write("y.lus", "old y");
    const std::string journal = files.path(".quenta-rename.Ab12Cd");
    // The text of a complete journal: the id of its rename, the paths of the journals it lists,
    // and for each file its name within the folder with the old and the new text.
    const std::string whole = RenameJournal::text("0123456789abcdef", {journal},
                                                  {{"x.lus", "old x", "new x"}, {"y.lus", "old y", "new y"}});
    // Every way a write can be cut short, every byte changed, and numbers
    // beyond their bounds: the rename had changed no file, and none changes now.
    std::vector<std::pair<std::string, std::string>> cases;
    // Begins with an empty journal and stops one byte short of the whole.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        cases.emplace_back("cut at " + std::to_string(size), whole.substr(0, size));
    }
    for (std::size_t at = 0; at < whole.size(); ++at) {
        std::string changed = whole;
        // Flipping one bit makes each byte differ from what it was, whatever it was: 'a' becomes
        // 'A', and a line feed becomes '*'.
        changed[at] = char(changed[at] ^ 0x20);
        cases.emplace_back("byte " + std::to_string(at) + " changed", changed);
    }
    // The end of the complete journal, reused so that the two texts made by hand below do not
    // simply stop.
    const std::string trailer = whole.substr(whole.size() - 21);
    cases.emplace_back("a count beyond any number",
                       "quenta-rename 1\nid 0123456789abcdef\njournals 99999999999999999999999\n" + trailer);
    // The numbers before a path or name are lengths: 5 for x.lus. The last one announces nearly a
    // million million bytes where just the trailer follows, so it has to be held against what is
    // there and not be believed.
    cases.emplace_back("a text longer than any file",
                       "quenta-rename 1\nid 0123456789abcdef\njournals 1\n" + std::to_string(journal.size()) +
                           " " + journal + "\nfiles 1\n5 x.lus\n0000000000000000\n999999999999 " + trailer);
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        files.write(".quenta-rename.Ab12Cd", text);
        recover(files.path("x.lus"));
        // ASSERT, because each round starts from the files and the empty folder that the round
        // before left; nothing is restored between them.
        ASSERT_EQ(readBinaryFile(files.path("x.lus")), "old x");
        ASSERT_EQ(readBinaryFile(files.path("y.lus")), "old y");
        ASSERT_EQ(leftovers(files.dir()), std::vector<std::string>{});
        ASSERT_TRUE(said("A rename that was cut short before it changed any file was dropped: its journal " +
                         journal + " was incomplete"))
            << (view.messages.empty() ? "" : view.messages[0]);
    }
    // Whole, with y written already: x takes its new text, and keeps its mode; y is left.
    files.write("y.lus", "new y");
    files.write(".quenta-rename.Ab12Cd", whole);
    ::chmod(files.path("x.lus").c_str(), 0640);
    // Asked for by the path of y although x is the file to change: a journal is found through its
    // folder, so a neighbour of the unfinished file is enough.
    recover(files.path("y.lus"));
    EXPECT_EQ(readBinaryFile(files.path("x.lus")), "new x");
    struct stat st {};
    ASSERT_EQ(::stat(files.path("x.lus").c_str(), &st), 0);
    // 0640 is not what a new file gets under the common umask of 022 (0644), so it shows that the
    // mode was carried over to the new text.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(readBinaryFile(files.path("y.lus")), "new y");
    EXPECT_EQ(leftovers(files.dir()), std::vector<std::string>{});
    EXPECT_EQ(view.messages, std::vector<std::string>{"A rename that was cut short was finished: " +
                                                      files.path("x.lus") + " took it."});
}

TEST_F(RenameJournalTest, AJournalNeverWritesOutsideItsFolderNorThroughALink) {
    std::filesystem::create_directory(files.path("inner"));
    files.write("outside.lus", "old");
    files.write("inner/own.lus", "old");
    // The target is relative to the link's own folder, so it names outside.lus one level up.
    std::filesystem::create_symlink("../outside.lus", files.path("inner/link.lus"));
    const std::string journal = files.path("inner/.quenta-rename.Ab12Cd");
    // Names a journal must not hold: it is refused whole, and nothing is written.
    for (const char* name :
         {"../outside.lus", "/tmp/outside.lus", "sub/own.lus", ".", "..", "", ".quenta-rename.Zz99Zz"}) {
        SCOPED_TRACE(name);
        // own.lus is a proper entry, so its staying old shows that one bad name refuses the whole
        // journal. outside.lus holds the very text that the entry expects, so it is the name, not
        // a mismatch of contents, that keeps it from being written.
        files.write("inner/.quenta-rename.Ab12Cd",
                    RenameJournal::text("0123456789abcdef", {journal},
                                        {{"own.lus", "old", "new"}, {name, "old", "written"}}));
        recover(files.path("inner/own.lus"));
        EXPECT_EQ(readBinaryFile(files.path("outside.lus")), "old");
        EXPECT_EQ(readBinaryFile(files.path("inner/own.lus")), "old");
        EXPECT_EQ(leftovers(files.path("inner")), std::vector<std::string>{});
    }
    // A link in its folder is left as it is, and so is the file it names.
    files.write("inner/.quenta-rename.Ab12Cd",
                RenameJournal::text("0123456789abcdef", {journal},
                                    {{"own.lus", "old", "new"}, {"link.lus", "old", "written"}}));
    recover(files.path("inner/own.lus"));
    EXPECT_EQ(readBinaryFile(files.path("outside.lus")), "old");
    EXPECT_TRUE(std::filesystem::is_symlink(files.path("inner/link.lus")));
    // Unlike a name that is not allowed, a link found at an allowed name costs just that entry:
    // the other file still takes its new text.
    EXPECT_EQ(readBinaryFile(files.path("inner/own.lus")), "new");
    EXPECT_TRUE(said(files.path("inner/link.lus") +
                     " was left as it is by the rename that was cut short: it is a symbolic link."));

    // A journal's name that is a link, or a FIFO, is neither followed nor removed.
    files.write("inner/own.lus", "old");
    // The linked text is a complete journal that lists the link's own path, so reading through the
    // link would rename own.lus. Its staying old shows that the link was not followed.
    files.write("planted", RenameJournal::text("0123456789abcdef", {journal}, {{"own.lus", "old", "new"}}));
    std::filesystem::create_symlink("../planted", journal);
    // Opening a FIFO for reading waits for a writer, and none comes here, so a recovery that
    // opened it in the ordinary way would hang.
    ASSERT_EQ(::mkfifo(files.path("inner/.quenta-rename.Ff00Ff").c_str(), 0600), 0);
    recover(files.path("inner/own.lus"));
    EXPECT_EQ(readBinaryFile(files.path("inner/own.lus")), "old");
    EXPECT_EQ(leftovers(files.path("inner")),
              (std::vector<std::string>{".quenta-rename.Ab12Cd", ".quenta-rename.Ff00Ff"}));
    EXPECT_TRUE(fileExists(files.path("planted")));
}

TEST_F(RenameJournalTest, AGroupOverTwoFoldersIsFinishedOnlyWhenEveryJournalIsWhole) {
    std::filesystem::create_directory(files.path("sub"));
    const std::string top = files.path(".quenta-rename.Top123");
    const std::string sub = files.path("sub/.quenta-rename.Sub456");
    const std::string id = "0123456789abcdef";
    // Both journals carry the same id and list both paths, but each holds the entries of its own
    // folder alone. Finishing the rename therefore needs the two of them.
    const auto plant = [&] {
        files.write("p.lus", "old p");
        files.write("sub/s.lus", "old s");
        files.write(".quenta-rename.Top123",
                    RenameJournal::text(id, {top, sub}, {{"p.lus", "old p", "new p"}}));
        files.write("sub/.quenta-rename.Sub456",
                    RenameJournal::text(id, {top, sub}, {{"s.lus", "old s", "new s"}}));
    };
    const auto files_are = [&](const char* p, const char* s) {
        EXPECT_EQ(readBinaryFile(files.path("p.lus")), p);
        EXPECT_EQ(readBinaryFile(files.path("sub/s.lus")), s);
    };

    // Opened alone, a file of either folder finishes both.
    plant();
    // Opening a single Lustre file looks for journals just as opening a project does, and from sub
    // it reaches the journal in the folder above through the list.
    ASSERT_TRUE(controller->openFile(files.path("sub/s.lus")));
    files_are("new p", "new s");
    EXPECT_EQ(leftovers(files.dir()), std::vector<std::string>{});
    EXPECT_EQ(leftovers(files.path("sub")), std::vector<std::string>{});
    EXPECT_TRUE(said("A rename that was cut short was finished: "));

    // One journal gone (not all written yet, or all files written and the
    // journals being removed): the other is dropped and no file changes.
    plant();
    std::filesystem::remove(sub);
    recover(files.path("p.lus"));
    files_are("old p", "old s");
    EXPECT_EQ(leftovers(files.dir()), std::vector<std::string>{});
    EXPECT_TRUE(said("The journal " + top + " of a rename that was cut short was removed"));

    // One of another group in its place is not this group's to remove.
    plant();
    // It lies at the listed path and is a complete journal, but its id differs. The journal in the
    // top folder then counts as alone and is dropped, while this one stays for an open of its own
    // folder.
    files.write("sub/.quenta-rename.Sub456",
                RenameJournal::text("fedcba9876543210", {sub}, {{"s.lus", "old s", "x"}}));
    recover(files.path("p.lus"));
    files_are("old p", "old s");
    EXPECT_EQ(leftovers(files.dir()), std::vector<std::string>{});
    EXPECT_EQ(leftovers(files.path("sub")), std::vector<std::string>{".quenta-rename.Sub456"});

    // A rename in progress holds its journals locked: an open leaves them to it.
    plant();
    const int held = ::open(sub.c_str(), O_RDONLY | O_CLOEXEC);
    // A flock belongs to the open file, not to the process, so this lock also stands against the
    // recovery that runs in the same process. That is how the test can play the rename in
    // progress.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    recover(files.path("p.lus"));
    ::close(held);
    files_are("old p", "old s");
    // The journal in the top folder is not locked itself; the lock on the one it lists is enough
    // to keep it, and nothing is said about it.
    EXPECT_EQ(leftovers(files.dir()), std::vector<std::string>{".quenta-rename.Top123"});
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(RenameJournalTest, AJournalOfTheFirstFormatStillFinishesOrDropsItsRename) {
    // Before, every journal listed every journal of its rename.
    const std::string id = "0123456789abcdef";
    std::vector<std::string> journals;
    for (const char* folder : {"a", "b", "c"}) {
        std::filesystem::create_directory(files.path(folder));
        journals.push_back(files.path(std::string(folder) + "/.quenta-rename.Old" + folder + "00"));
    }
    const auto plant = [&] {
        for (const char* folder : {"a", "b", "c"}) {
            const std::string name = std::string(folder) + "/f.lus";
            files.write(name, "old");
            // The last argument asks for the first format; the other calls leave it out.
            files.write(std::string(folder) + "/.quenta-rename.Old" + folder + "00",
                        RenameJournal::text(id, journals, {{"f.lus", "old", "new"}}, 1));
        }
        // Cut short after the first file.
        files.write("a/f.lus", "new");
    };
    // Found in a folder but the first: the rename is finished.
    plant();
    // c is the last folder listed and a, already renamed, the first; b is reached through the list
    // alone.
    recover(files.path("c/f.lus"));
    for (const char* folder : {"a", "b", "c"}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(readBinaryFile(files.path(std::string(folder) + "/f.lus")), "new");
        EXPECT_EQ(leftovers(files.path(folder)), std::vector<std::string>{});
    }
    EXPECT_TRUE(said("A rename that was cut short was finished: "));
    // All files old, one journal gone: the others are dropped.
    plant();
    files.write("a/f.lus", "old");
    // The middle one, b's. The recovery starts in c and still has to find and remove the journal
    // in a, although the one listed between them is missing.
    std::filesystem::remove(journals[1]);
    recover(files.path("c/f.lus"));
    EXPECT_EQ(readBinaryFile(files.path("c/f.lus")), "old");
    EXPECT_EQ(leftovers(files.path("a")), std::vector<std::string>{});
    EXPECT_EQ(leftovers(files.path("c")), std::vector<std::string>{});
}

TEST_F(RenameJournalTest, AJournalIsFinishedWhereItLiesWhenItsFolderMovedAndKeptWhileItsFilesDisagree) {
    // A one-folder rename cut short after x.lus, its journal found in here/.
    std::filesystem::create_directory(files.path("here"));
    std::filesystem::create_directory(files.path("empty"));
    std::filesystem::create_directory(files.path("copy"));
    // Not a journal in its contents, but it occupies a path that one case lists. The last check on
    // copy/ shows that it was not taken for the moved journal and not removed.
    files.write("copy/.quenta-rename.Ab12Cd", "another journal of that name");
    const std::string journal = files.path("here/.quenta-rename.Ab12Cd");
    const std::string keptSelf = "A rename that was cut short could not be finished, and its files may "
                                 "disagree: its journal " +
                                 journal + " does not name itself. The journal was kept.";
    struct Case {
        const char* what;
        std::string listed; ///< the path the journal lists itself by
        const char* x;      ///< x.lus when the rename was cut short
        bool finished;
        std::string said;
    };
    // What decides is the last part of the listed path. A different folder with the same file name
    // is a journal that was moved or copied, and it is finished where it lies. A different file
    // name is refused: the journal is kept if a file has changed already and removed if none has.
    const Case cases[] = {
        {"its folder renamed since", files.path("gone/.quenta-rename.Ab12Cd"), "new x", true,
         "A rename that was cut short was finished: " + files.path("here/y.lus") + " took it."},
        {"its folder moved, another made in its place", files.path("empty/.quenta-rename.Ab12Cd"), "new x",
         true, "A rename that was cut short was finished: " + files.path("here/y.lus") + " took it."},
        {"a copy: a file of its name still where it was listed", files.path("copy/.quenta-rename.Ab12Cd"),
         "new x", true, "A rename that was cut short was finished: " + files.path("here/y.lus") + " took it."},
        {"listed under another name", files.path("gone/.quenta-rename.Zz99Zz"), "new x", false, keptSelf},
        {"listed under another name, no file changed", files.path("gone/.quenta-rename.Zz99Zz"), "old x",
         false, "The rename journal " + journal + " was damaged (it does not name itself) and was removed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.write("here/x.lus", c.x);
        files.write("here/y.lus", "old y");
        files.write("here/.quenta-rename.Ab12Cd",
                    RenameJournal::text("0123456789abcdef", {c.listed},
                                        {{"x.lus", "old x", "new x"}, {"y.lus", "old y", "new y"}}));
        recover(files.path("here/y.lus"));
        EXPECT_EQ(readBinaryFile(files.path("here/x.lus")), c.finished ? "new x" : c.x);
        EXPECT_EQ(readBinaryFile(files.path("here/y.lus")), c.finished ? "new y" : "old y");
        // With x.lus new and y.lus old the journal is the one record of what is left to do, so it
        // must stay. With both files old nothing is lost by removing it.
        const bool kept = !c.finished && std::string(c.x) == "new x";
        EXPECT_EQ(leftovers(files.path("here")),
                  kept ? std::vector<std::string>{".quenta-rename.Ab12Cd"} : std::vector<std::string>{});
        EXPECT_EQ(view.messages, std::vector<std::string>{c.said});
    }
    EXPECT_EQ(leftovers(files.path("copy")), std::vector<std::string>{".quenta-rename.Ab12Cd"});

    // A rename over two folders that lost the journal of the other while
    // the files here disagree: kept, never dropped half done.
    std::filesystem::create_directory(files.path("other"));
    // The folder exists and can be looked into; just the journal is missing. This is a different
    // case from a folder that cannot be reached, and it gets a different message.
    const std::string other = files.path("other/.quenta-rename.Cd34Ef");
    files.write("here/x.lus", "new x");
    files.write("here/y.lus", "old y");
    files.write("here/.quenta-rename.Ab12Cd",
                RenameJournal::text("0123456789abcdef", {journal, other},
                                    {{"x.lus", "old x", "new x"}, {"y.lus", "old y", "new y"}}));
    recover(files.path("here/y.lus"));
    EXPECT_EQ(readBinaryFile(files.path("here/y.lus")), "old y");
    EXPECT_EQ(leftovers(files.path("here")), std::vector<std::string>{".quenta-rename.Ab12Cd"});
    EXPECT_EQ(view.messages,
              std::vector<std::string>{"A rename that was cut short could not be finished, and its files may "
                                       "disagree: its journal " +
                                       other + " is missing or incomplete. The journals found were kept."});
}

TEST_F(RenameJournalTest, TheJournalsOfFilesInTwoFoldersAndThroughALinkAreFoundFromEitherFolder) {
    std::filesystem::create_directory(files.path("sub"));
    const std::string oldTop = "old top";
    const std::string oldSub = "old sub";
    const std::string newTop = "new top";
    const std::string newSub = "new sub";
    // A member that is a link: the rename writes the file it names, and its
    // journal goes beside that file.
    std::filesystem::create_symlink("sub/s.lus", files.path("link.lus"));
    // A File holds a full path and the addresses of its two texts, so the strings above have to
    // outlive the writing of the journal. An Entry, as given to text(), holds a bare name and the
    // texts themselves.
    const std::vector<RenameJournal::File> planned = {{files.path("t.lus"), &oldTop, &newTop},
                                                      {files.path("link.lus"), &oldSub, &newSub}};
    struct Case {
        const char* what;
        bool topReplaced; ///< the rename had replaced t.lus when it was cut short
        const char* opened;
    };
    for (const Case& c : {Case{"nothing replaced, the link opened", false, "link.lus"},
                          Case{"one replaced, the top file opened", true, "t.lus"}}) {
        SCOPED_TRACE(c.what);
        files.write("t.lus", c.topReplaced ? newTop : oldTop);
        files.write("sub/s.lus", oldSub);
        {
            // The rename is played by hand: write() puts the journals in place, the files above
            // were set to the state of the cut, and leaving the block without finish() or drop()
            // keeps the journals on disk as a killed program would.
            RenameJournal journal;
            std::string error;
            ASSERT_TRUE(journal.write(planned, error)) << error;
            EXPECT_EQ(leftovers(files.dir()).size(), 1u);
            // The link lies in the top folder, yet its journal is in sub, beside the file it leads
            // to.
            EXPECT_EQ(leftovers(files.path("sub")).size(), 1u);
            // Cut short: neither finished nor dropped.
        }
        // A path that is a link has to lead the search to the folder of its target too. From
        // either folder the other journal is then reached through the list.
        recover(files.path(c.opened));
        EXPECT_EQ(readBinaryFile(files.path("t.lus")), newTop);
        EXPECT_EQ(readBinaryFile(files.path("sub/s.lus")), newSub);
        // Still a link: the new text went into the file it names and did not replace the link by a
        // plain file.
        EXPECT_TRUE(std::filesystem::is_symlink(files.path("link.lus")));
        EXPECT_EQ(leftovers(files.dir()), std::vector<std::string>{});
        EXPECT_EQ(leftovers(files.path("sub")), std::vector<std::string>{});
    }
    // Finished or dropped, the journals go.
    for (const bool finish : {true, false}) {
        RenameJournal journal;
        std::string error;
        // Both files hold their new texts by now, left from the cases above, and write() still
        // succeeds: it does not ask that the old text be on disk.
        ASSERT_TRUE(journal.write(planned, error)) << error;
        finish ? journal.finish() : journal.drop();
        EXPECT_EQ(leftovers(files.dir()), std::vector<std::string>{});
        EXPECT_EQ(leftovers(files.path("sub")), std::vector<std::string>{});
    }
}

TEST_F(RenameJournalTest, AGroupThatCouldNotBeWrittenSaysEachFailedWriteOnce) {
    // Two folders whose files refuse every write, as on a full disk: the
    // open that reaches both says each file once, not once per folder.
    const std::string oldText = "old";
    const std::string newText = "new";
    std::vector<RenameJournal::File> planned;
    for (const char* folder : {"a", "b", "c"}) {
        std::filesystem::create_directory(files.path(folder));
        files.write(std::string(folder) + "/f.lus", oldText);
        planned.push_back({files.path(std::string(folder) + "/f.lus"), &oldText, &newText});
    }
    {
        RenameJournal journal;
        std::string error;
        // The journals must be written before the permissions are taken away: the recovery, not
        // this write, is what is to meet the files that refuse.
        ASSERT_TRUE(journal.write(planned, error)) << error;
    }
    for (const RenameJournal::File& file : planned) {
        // Read but not write for the owner. The superuser is not held back by this, so the
        // expected refusals need an ordinary user.
        std::filesystem::permissions(file.path, std::filesystem::perms::owner_read);
    }
    view.messages.clear();
    // All three paths lead to the same group of journals, so a recovery that worked folder by
    // folder would try, and report, each file three times.
    recoverRenames({planned[0].path, planned[1].path, planned[2].path});
    for (const RenameJournal::File& file : planned) {
        EXPECT_EQ(std::count(view.messages.begin(), view.messages.end(),
                             "Failed to open " + file.path +
                                 " for writing: Permission denied; the rename is finished at the next open."),
                  1)
            << file.path;
    }
    // Together with the counts above: one message for each file and no other, not even a summary.
    EXPECT_EQ(view.messages.size(), planned.size());
    // Room again: the next open finishes it.
    for (const RenameJournal::File& file : planned) {
        std::filesystem::permissions(file.path, std::filesystem::perms::owner_read |
                                                    std::filesystem::perms::owner_write);
    }
    // One path is enough to finish all three folders, which also shows that the failed attempt
    // kept every journal.
    recover(planned[2].path);
    for (const RenameJournal::File& file : planned) {
        EXPECT_EQ(readBinaryFile(file.path), newText);
        EXPECT_EQ(leftovers(folderOf(file.path)), std::vector<std::string>{});
    }
}

TEST_F(RenameJournalTest, AFileChangedSinceTheRenameWasCutShortIsLeftAsItIs) {
    const std::string journal = files.path(".quenta-rename.Ab12Cd");
    const std::string x = files.path("x.lus");
    const std::string y = files.path("y.lus");
    struct Case {
        const char* what;
        const char* y; ///< what y.lus holds when the project is opened
        std::string said;
    };
    // x.lus holds neither its old nor its new text in any of the cases, so it is left alone, and
    // what y.lus holds decides the message. In the second case nothing is written at all, yet
    // y.lus counts as having taken the rename. In the third no file has, so the files do not
    // disagree.
    const Case cases[] = {
        {"the other file as the rename found it", "old y",
         "A rename that was cut short could not be finished, and its files now disagree: " + y +
             " took it; " + x + " did not."},
        {"the other file renamed already", "new y",
         "A rename that was cut short could not be finished, and its files now disagree: " + y +
             " took it; " + x + " did not."},
        {"both files changed since", "edited y",
         "A rename that was cut short could not be finished: none of its files took it (" + x + ", " + y +
             ")."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.write("x.lus", "edited since");
        files.write("y.lus", c.y);
        files.write(".quenta-rename.Ab12Cd",
                    RenameJournal::text("0123456789abcdef", {journal},
                                        {{"x.lus", "old x", "new x"}, {"y.lus", "old y", "new y"}}));
        // A project that lists them finishes the rename when it is opened.
        const std::string path =
            project("p.tvp", "      <file filename=\"x.lus\"/>\n      <file filename=\"y.lus\"/>\n");
        // Cleared after the project file is made, so that what is left is what the open says.
        view.messages.clear();
        controller->openFile(path);
        EXPECT_EQ(readBinaryFile(x), "edited since");
        EXPECT_EQ(readBinaryFile(y), std::string(c.y) == "edited y" ? "edited y" : "new y");
        EXPECT_TRUE(said(x + " changed after a rename was cut short, and was left as it is."));
        EXPECT_TRUE(said(c.said)) << (view.messages.empty() ? "" : view.messages.back());
        EXPECT_FALSE(said("was finished"));
        // The journal goes although the files may disagree: it was complete and was carried out as
        // far as it could be. One is kept when the rename could still be finished later, as with a
        // file that refuses the write.
        EXPECT_EQ(leftovers(files.dir()), std::vector<std::string>{});
    }
}

TEST_F(RenameJournalTest, ARenameWhoseCallersWereEditedSinceItWasCutShortIsSaidUnfinished) {
    // Save 1 wrote c1.lus and save 2, c2.lus, was refused, so c3.lus and Alpha.tvs were not
    // reached: one file is new and three are old.
    const std::string path = cutShortRename({"c1", "c2", "c3"});
    // The user edits two callers elsewhere before the project is opened again.
    for (const char* name : {"c2.lus", "c3.lus"}) {
        // The added line makes the text neither the old nor the new one, and that is how the
        // recovery tells that a file was changed since.
        files.write(name, readBinaryFile(files.path(name)) + "-- edited\n");
    }
    const std::string c2 = readBinaryFile(files.path("c2.lus"));
    view.messages.clear();
    ASSERT_TRUE(controller->openFile(path));
    EXPECT_EQ(readBinaryFile(files.path("c2.lus")), c2);
    EXPECT_NE(readBinaryFile(files.path("c1.lus")).find("Beta(x)"), std::string::npos);
    // c1.lus took the rename before the cut and Alpha.tvs during this open; the message does not
    // tell them apart. In a rename that was finished, only the files written by the recovery are
    // named.
    EXPECT_TRUE(said("A rename that was cut short could not be finished, and its files now disagree: " +
                     files.path("c1.lus") + ", " + files.path("Alpha.tvs") + " took it; " +
                     files.path("c2.lus") + ", " + files.path("c3.lus") + " did not."));
    EXPECT_FALSE(said("was finished"));
    EXPECT_EQ(leftovers(files.dir()), std::vector<std::string>{});
}

TEST_F(RenameJournalTest, ManyFilesAreCountedAndListedOneALine) {
    const std::string journal = files.path(".quenta-rename.Ab12Cd");
    std::vector<RenameJournal::Entry> planned;
    std::vector<std::string> paths;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "f" + std::to_string(i) + ".lus";
        planned.push_back({name, "old " + name, "new " + name});
        paths.push_back(files.path(name));
    }
    // The paths from `from` up to but not including `to`, each on a line of its own and with the
    // line break in front, so the result can follow a colon directly.
    const auto lines = [&paths](std::size_t from, std::size_t to) {
        std::string text;
        for (std::size_t i = from; i < to; ++i) {
            text += "\n" + paths[i];
        }
        return text;
    };
    struct Case {
        std::size_t edited; ///< the last files so many, changed since the rename was cut short
        std::string said;
    };
    const Case cases[] = {
        {0, "A rename that was cut short was finished: 8 files took it:" + lines(0, 8)},
        {2, "A rename that was cut short could not be finished, and its files now disagree: 6 took it, 2 "
            "did not.\nTook it:" +
                lines(0, 6) + "\nDid not:" + lines(6, 8)},
        {8, "A rename that was cut short could not be finished: none of its 8 files took it:" + lines(0, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edited);
        for (std::size_t i = 0; i < planned.size(); ++i) {
            // With edited = 2 the files 0 to 5 hold their old text and 6 and 7 are changed; with 8
            // no file keeps its old text, and with 0 all of them do.
            files.write(planned[i].name, i + c.edited < planned.size() ? planned[i].before : "edited");
        }
        files.write(".quenta-rename.Ab12Cd", RenameJournal::text("0123456789abcdef", {journal}, planned));
        recover(paths[0]);
        ASSERT_FALSE(view.messages.empty());
        // The last message is the summary. Files that were changed since also get a message of
        // their own before it, so the whole list is not compared here.
        EXPECT_EQ(view.messages.back(), c.said);
    }
}

TEST_F(RenameJournalTest, AJournalListedByAPathThatDoesNotResolveToItselfIsRefusedAsDamaged) {
    // The project folder p, and out2 beside it, reached from p through a link.
    std::filesystem::create_directory(files.path("p"));
    std::filesystem::create_directory(files.path("out2"));
    std::filesystem::create_directory_symlink("../out2", files.path("p/lnk"));
    std::filesystem::create_directory_symlink(".", files.path("p/self"));
    const std::string own = files.path("p/.quenta-rename.Top123");
    const std::string other = files.path("out2/.quenta-rename.Out456");
    const std::string id = "0123456789abcdef";
    // Both journals list the same two paths, as the journals of a real rename do. The parameters
    // are the spellings under test; the files themselves are always written in the same places.
    const auto plant = [&](const std::string& ownListed, const std::string& otherListed) {
        files.write("p/p.lus", "old p");
        files.write("out2/victim.lus", "old v");
        files.write("p/.quenta-rename.Top123",
                    RenameJournal::text(id, {ownListed, otherListed}, {{"p.lus", "old p", "new p"}}));
        files.write("out2/.quenta-rename.Out456",
                    RenameJournal::text(id, {ownListed, otherListed}, {{"victim.lus", "old v", "new v"}}));
    };
    struct Case {
        const char* what;
        std::string ownListed;
        std::string otherListed;
        std::string refused;
    };
    // Each of these spellings does lead to the right journal when the system resolves it, so a
    // path that merely opens is not enough: it must be the resolved path itself. `refused` is the
    // one the message has to name.
    const Case cases[] = {
        {"the other through a folder link", own, files.path("p/lnk/.quenta-rename.Out456"),
         files.path("p/lnk/.quenta-rename.Out456")},
        {"the other through \"..\"", own, files.path("p/../out2/.quenta-rename.Out456"),
         files.path("p/../out2/.quenta-rename.Out456")},
        {"the other through \".\"", own, files.path("out2/./.quenta-rename.Out456"),
         files.path("out2/./.quenta-rename.Out456")},
        {"itself through a folder link", files.path("p/self/.quenta-rename.Top123"), other,
         files.path("p/self/.quenta-rename.Top123")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plant(c.ownListed, c.otherListed);
        recover(files.path("p/p.lus"));
        EXPECT_EQ(readBinaryFile(files.path("out2/victim.lus")), "old v");
        EXPECT_EQ(readBinaryFile(files.path("p/p.lus")), "old p");
        // Dropping the journal in p is harmless here because p.lus still holds its old text; no
        // file of the group had been changed.
        EXPECT_EQ(leftovers(files.path("p")), std::vector<std::string>{});
        EXPECT_EQ(view.messages, std::vector<std::string>{"The rename journal " + own +
                                                          " was damaged (it names " + c.refused +
                                                          ", a path that does not resolve to itself) and was "
                                                          "removed."});
    }
    // Listed by their resolved paths, the same journals are one rename over two folders.
    plant(own, other);
    recover(files.path("p/p.lus"));
    EXPECT_EQ(readBinaryFile(files.path("out2/victim.lus")), "new v");
    EXPECT_EQ(readBinaryFile(files.path("p/p.lus")), "new p");
    EXPECT_EQ(leftovers(files.path("out2")), std::vector<std::string>{});
    EXPECT_TRUE(said("A rename that was cut short was finished: "));
}

// ---- Within the reader's limits ----

void writeText(const std::string& path, const std::string& text) {
    // Writes by full path, since some of the folders below lie outside the scratch folder. The
    // stream is a temporary, so the file is complete and closed when the statement ends.
    std::ofstream(path, std::ios::binary) << text;
}

TEST_F(RenameJournalTest, ARenameOverFourThousandFoldersIsWrittenAndFinishedUnderASoftLimitOf1024) {
    // A journal and its folder held open for each folder: twice the common
    // soft limit on open files.
    // In memory where the system has it: 8,192 syncs on a disk take minutes.
    constexpr int folders = 4096;
    const std::string oldText = "old";
    const std::string newText = "new";
    // Passing an error code makes a system without /dev/shm answer false here instead of throwing.
    // The process id in the name keeps test programs that run side by side apart.
    std::error_code noShm;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", noShm)
                                           ? std::filesystem::path("/dev/shm") /
                                                 ("quenta-limit-" + std::to_string(::getpid()))
                                           : files.dir() / "limit";
    std::filesystem::create_directories(base);
    // Removes the folders also when an ASSERT leaves the test early. The child ends by _exit, so
    // its copy of this object does not delete them under the parent.
    struct Remove {
        std::filesystem::path path;
        ~Remove() { std::filesystem::remove_all(path); }
    } removeBase{base};
    std::vector<RenameJournal::File> planned;
    std::vector<std::string> paths;
    for (int i = 0; i < folders; ++i) {
        const std::filesystem::path folder = base / ("f" + std::to_string(i));
        std::filesystem::create_directory(folder);
        // The journal is given the texts by address, and the same two strings serve all 4,096
        // files. `paths` keeps the plain names for the writes and checks in the child.
        paths.push_back((folder / "x.lus").string());
        planned.push_back({paths.back(), &oldText, &newText});
    }
    const auto softLimit = [] {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        // Lowers the soft limit alone, and never above the hard one: a hard limit of 512 gives
        // 512. As the hard limit stays, a process may raise its own soft limit again up to it.
        limit.rlim_cur = std::min<rlim_t>(1024, limit.rlim_max);
        return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
    };
    // Counted from 10 so that an ordinary exit status of 0 or 1 cannot be taken for one of these.
    enum Outcome { Finished = 10, WriteRefused, NotFinished, NoLimit };
    // Cut short after half of its files were replaced.
    for (const int replaced : {folders / 2}) {
        SCOPED_TRACE(replaced);
        for (const std::string& path : paths) {
            writeText(path, oldText);
        }
        const pid_t child = ::fork();
        // The limit belongs to the process, so it is lowered in a child; the test program keeps
        // its own for the tests that follow.
        if (child == 0) {
            if (!softLimit()) {
                ::_exit(NoLimit);
            }
            {
                RenameJournal journal;
                std::string error;
                if (!journal.write(planned, error)) {
                    std::fprintf(stderr, "%s\n", error.c_str());
                    ::_exit(WriteRefused);
                }
                // Plays the rename: the first 2,048 files get their new text, the rest keep the
                // old one, and leaving the block keeps the journals.
                for (int i = 0; i < replaced; ++i) {
                    writeText(paths[std::size_t(i)], newText);
                }
            }
            // The next open, under the same limit.
            softLimit();
            recoverRenames(paths);
            for (const std::string& path : paths) {
                // Each of the folders is looked at for its file and for its journal, so a recovery
                // that stops partway through the list is noticed.
                if (readBinaryFile(path) != newText || !leftovers(folderOf(path)).empty()) {
                    ::_exit(NotFinished);
                }
            }
            ::_exit(Finished);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), Finished);
    }
}

TEST_F(RenameJournalTest, ARenameCutShortInAFolderNearThePathLimitIsFinishedAtTheNextOpen) {
    // A folder of 4,080 bytes (mkdir -p): its files' paths are within the
    // system's limit, its journal's own path is not.
    std::string deep = files.dir().string();
    while (deep.size() + 1 < 4080) {
        // A single name may have no more than 255 bytes on common file systems, hence the steps of
        // 200. The last step fills up what is missing: at 3,900 bytes it adds a slash and 179
        // letters and arrives at 4,080.
        deep += "/" + std::string(std::min<std::size_t>(200, 4080 - deep.size() - 1), 'd');
    }
    ASSERT_GE(deep.size(), 4075u);
    std::filesystem::create_directories(deep);
    const std::string first = deep + "/a.lus";
    const std::string second = deep + "/b.lus";
    // The limit of 4,096 counts the closing zero byte. "/b.lus" brings a folder of 4,080 bytes to
    // 4,086, which fits; a name such as "/.quenta-rename.Ab12Cd" brings it to 4,102, which does
    // not. The journal therefore cannot be opened by its full path.
    ASSERT_LT(second.size(), 4096u);
    const std::string oldText = "old";
    const std::string newText = "new";
    const std::vector<RenameJournal::File> planned = {{first, &oldText, &newText},
                                                      {second, &oldText, &newText}};
    // Both states end with the new texts: a complete journal is carried forward even when no file
    // had been replaced yet, not dropped.
    for (const bool firstReplaced : {false, true}) {
        SCOPED_TRACE(firstReplaced ? "one file replaced" : "no file replaced");
        writeText(first, firstReplaced ? newText : oldText);
        writeText(second, oldText);
        {
            RenameJournal journal;
            std::string error;
            ASSERT_TRUE(journal.write(planned, error)) << error;
            ASSERT_EQ(leftovers(deep).size(), 1u);
            // Cut short: neither finished nor dropped.
        }
        recover(second);
        EXPECT_EQ(readBinaryFile(first), newText);
        EXPECT_EQ(readBinaryFile(second), newText);
        EXPECT_EQ(leftovers(deep), std::vector<std::string>{});
        EXPECT_TRUE(said("A rename that was cut short was finished: "));
    }
}

TEST_F(RenameJournalTest, ARenameItsJournalsCouldNotNameIsRefusedBeforeAnyFileChanges) {
    const std::string oldText = "old";
    const std::string newText = "new";
    // One file in each of 4,097 folders: one folder more than a journal
    // names. The count alone refuses it, before a folder is looked at.
    std::vector<RenameJournal::File> spread;
    for (int i = 0; i < 4097; ++i) {
        // None of these folders exists. If write() looked at one before counting, the error would
        // be a different one, and the check on many/ at the end shows that it does not make them
        // either.
        spread.push_back({files.path("many/f" + std::to_string(i) + "/x.lus"), &oldText, &newText});
    }
    files.write("one.lus", oldText);
    // An ordinary file of the test that happens to bear a journal's name. A journal may not hold
    // such a name, as the test on names above shows, so the rename has to be refused here and not
    // when it is recovered.
    files.write(".quenta-rename.Ab12Cd", oldText);
    struct Case {
        const char* what;
        std::vector<RenameJournal::File> files;
        std::string error;
    };
    const Case cases[] = {
        {"too many folders", spread,
         "it would change files in 4097 folders, more than the 4096 its journals can name"},
        {"a file named as a journal",
         {{files.path("one.lus"), &oldText, &newText},
          {files.path(".quenta-rename.Ab12Cd"), &oldText, &newText}},
         "its journal could not name " + files.path(".quenta-rename.Ab12Cd") + " and its new text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenameJournal journal;
        std::string error;
        // The order matters for the second case too: one.lus could be renamed, but the file after
        // it cannot be named, and write() fails for all of them together.
        EXPECT_FALSE(journal.write(c.files, error));
        EXPECT_EQ(error, c.error);
    }
    // The one name left is the file made above, so neither refused write left a journal of its
    // own.
    EXPECT_EQ(leftovers(files.dir()), std::vector<std::string>{".quenta-rename.Ab12Cd"});
    EXPECT_FALSE(std::filesystem::exists(files.path("many")));
}

TEST_F(RenameJournalTest, AFolderLinkSwappedInAfterTheCheckIsNeverFollowed) {
    // p's journal names q's; out, outside the project, holds the same files
    // and journal, so that a folder link from q to it would be taken for q.
    for (const char* folder : {"p", "q", "out"}) {
        std::filesystem::create_directory(files.path(folder));
    }
    const std::string own = files.path("p/.quenta-rename.Top123");
    const std::string other = files.path("q/.quenta-rename.Oth456");
    const std::string id = "0123456789abcdef";
    files.write("p/p.lus", "old p");
    files.write("p/.quenta-rename.Top123",
                RenameJournal::text(id, {own, other}, {{"p.lus", "old p", "new p"}}));
    for (const char* folder : {"q", "out"}) {
        // The same file and the same journal in both folders. Once the link is in place, a
        // recovery that went by the path again would find everything as expected and write into
        // out.
        files.write(std::string(folder) + "/q.lus", "old q");
        files.write(std::string(folder) + "/.quenta-rename.Oth456",
                    RenameJournal::text(id, {own, other}, {{"q.lus", "old q", "new q"}}));
    }
    // Once q is open and found to be q, a link to out takes its place.
    int swaps = 0;
    // The hook is told each folder as the recovery opens it, with a slash at the end. The name is
    // compared first, so `swaps` counts the openings of q alone and the exchange is made at the
    // first.
    setRenameFolderOpenedHook([&](const std::string& folder) {
        if (folder == files.path("q") + "/" && swaps++ == 0) {
            // Moving a folder does not disturb a descriptor that is open on it, so a recovery that
            // works through its descriptor keeps writing into the same folder under the new name.
            std::filesystem::rename(files.path("q"), files.path("q.moved"));
            std::filesystem::create_directory_symlink("out", files.path("q"));
        }
    });
    recover(files.path("p/p.lus"));
    // The hook refers to variables of this test, so it has to be taken away before they go out of
    // scope and another test recovers a rename.
    setRenameFolderOpenedHook({});
    // One opening for the whole recovery: q is not opened a second time by its name after it was
    // checked.
    EXPECT_EQ(swaps, 1);
    EXPECT_EQ(readBinaryFile(files.path("out/q.lus")), "old q");
    // The journal is still there as well: neither the writing nor the removal at the end went
    // through the link.
    EXPECT_EQ(leftovers(files.path("out")), std::vector<std::string>{".quenta-rename.Oth456"});
    // The folder checked is the one written: q, under the name it moved to.
    EXPECT_EQ(readBinaryFile(files.path("q.moved/q.lus")), "new q");
    EXPECT_EQ(readBinaryFile(files.path("p/p.lus")), "new p");
    EXPECT_EQ(leftovers(files.path("q.moved")), std::vector<std::string>{});
}

} // namespace
