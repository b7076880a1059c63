/*
 * Drives the C generator's settings page through real Qt widgets and simulated input, with file
 * dialogs replaced by scripted answers. The fixture owns the dialog script, a parent widget and
 * the generator, and each test fetches the page through the generator, which creates it on first
 * request. The tests then follow values in both directions, from loaded settings into the controls
 * and from the controls into stored settings, and check the Browse buttons and the layout.
 */
#include "codegen/ui/TCGeneratorSettingsFrame.h"
#include "codegen/CGenerator.h"
#include "platform/ScriptedDialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class SettingsFrameTest : public ::testing::Test {
protected:
    // The body runs after the members are built, so the installed pointer refers to a finished
    // object. The destructor body runs before they are destroyed and uninstalls it in time.
    SettingsFrameTest() { Dialogs::install(&dialogs); }
    ~SettingsFrameTest() override { Dialogs::install(nullptr); }

    // The first call creates the page with `page` as its parent; later calls return the same one.
    // The cast yields null if the generator supplies another type.
    TCGeneratorSettingsFrame* frame() {
        return dynamic_cast<TCGeneratorSettingsFrame*>(generator.getSettingsFrame(PanelOwner{&page}));
    }

    ScriptedDialogs dialogs;
    // Declared before the generator and so destroyed after it. As Qt parent, it deletes the
    // settings page if that still exists by then.
    QWidget page;
    CGenerator generator{&TCGeneratorSettingsFrame::create};
};

TEST_F(SettingsFrameTest, IsCreatedOnceOnItsFirstOwnerAndFilledFromTheSettings) {
    generator.setProjectFolder("/p/");
    TCGeneratorSettingsFrame* f = frame();
    ASSERT_TRUE(f);
    QWidget otherOwner;
    EXPECT_EQ(generator.getSettingsFrame(PanelOwner{&otherOwner}), f);
    EXPECT_EQ(f->parentWidget(), &page);
    EXPECT_EQ(f->getProjectFolder(), "/p/");
    // A folder set after creation must reach the existing page too.
    generator.setProjectFolder("/q/");
    EXPECT_EQ(f->getProjectFolder(), "/q/");
    EXPECT_EQ(f->SampleTimeEdit->text(), "0.001");
    EXPECT_EQ(f->TemplateFileEdit->text(), "");
    EXPECT_FALSE(f->JavaSyntaxBox->isChecked());
    EXPECT_TRUE(f->GenerateCommentsBox->isChecked());
    EXPECT_TRUE(f->OptimizeVariablesBox->isChecked());
}

TEST_F(SettingsFrameTest, ShowsWhatIsLoadedAndStoresWhatIsTyped) {
    TCGeneratorSettingsFrame* f = frame();
    // The page already exists here, so loading has to refresh it. "0,005" keeps its comma as plain
    // text, and "yes" does not count as true.
    generator.loadSettings({{"templatefile", "t/c.tpl"}, {"sampletime", "0,005"}, {"javasyntax", "yes"}});
    EXPECT_EQ(f->TemplateFileEdit->text(), "t/c.tpl");
    EXPECT_EQ(f->SampleTimeEdit->text(), "0,005");
    EXPECT_FALSE(f->JavaSyntaxBox->isChecked());

    f->OutputFileEdit->clear();
    QTest::keyClicks(f->OutputFileEdit, "gen/model.java");
    QTest::mouseClick(f->JavaSyntaxBox, Qt::LeftButton);
    // Loading gave no value for this box, so it is still checked by default and one click turns it
    // off.
    QTest::mouseClick(f->OptimizeVariablesBox, Qt::LeftButton);
    CodeGeneratorSettings stored;
    generator.storeSettings(stored);
    EXPECT_EQ(stored, (CodeGeneratorSettings{{"outputfile", "gen/model.java"},
                                             {"templatefile", "t/c.tpl"},
                                             {"sampletime", "0,005"},
                                             {"javasyntax", "true"},
                                             {"generatecomments", "true"},
                                             {"optimizevariables", "false"}}));
    // Storing reads the page only: the generator keeps what was loaded.
    EXPECT_EQ(generator.getSettings().outputFile, "");
}

TEST_F(SettingsFrameTest, BrowseShowsPathsBelowTheProjectFolderRelatively) {
    generator.setProjectFolder("/home/p/");
    TCGeneratorSettingsFrame* f = frame();
    f->OutputFileEdit->setText("old/out.c");
    // The answer is queued before the click because the dialog is asked for while the click is
    // handled. The folder prefix matches regardless of case, and the remainder keeps its own:
    // "/HOME/P/Gen/out.c" below "/home/p/" becomes "Gen/out.c".
    dialogs.answerFile(true, "/HOME/P/Gen/out.c");
    QTest::mouseClick(f->OutputFileBrowseButton, Qt::LeftButton);
    EXPECT_EQ(f->OutputFileEdit->text(), "Gen/out.c");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, ScriptedDialogs::Kind::SaveFile);
    EXPECT_EQ(dialogs.shown()[0].setup.title, "Output File");
    EXPECT_EQ(dialogs.shown()[0].setup.filter, "C/C++/Java|*.c;*.cc;*.cpp;*.java|All Files|*.*");
    // The dialog starts from the edit's current text, "old/out.c", split after the last slash.
    EXPECT_EQ(dialogs.shown()[0].setup.initialFolder, "old/");
    EXPECT_EQ(dialogs.shown()[0].setup.fileName, "out.c");

    dialogs.answerFile(true, "/elsewhere/c.tpl");
    QTest::mouseClick(f->TemplateFileBrowseButton, Qt::LeftButton);
    EXPECT_EQ(f->TemplateFileEdit->text(), "/elsewhere/c.tpl");
    EXPECT_EQ(dialogs.shown()[1].kind, ScriptedDialogs::Kind::OpenFile);
    EXPECT_EQ(dialogs.shown()[1].setup.filter,
              "C/C++/Java Files|*.c;*.cc;*.cpp;*.java|Text Files|*.txt|All Files|*.*");

    // False stands for a cancelled dialog: its path is ignored and the edit stays unchanged.
    dialogs.answerFile(false, "/home/p/ignored.c");
    QTest::mouseClick(f->TemplateFileBrowseButton, Qt::LeftButton);
    EXPECT_EQ(f->TemplateFileEdit->text(), "/elsewhere/c.tpl");
}

TEST_F(SettingsFrameTest, RendersItsControls) {
    generator.loadSettings({{"templatefile", "templates/c.tpl"}, {"outputfile", "gen/model.c"}});
    TCGeneratorSettingsFrame* f = frame();
    f->resize(520, 194);
    QImage image(f->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    f->render(&image);
    const std::string out = std::string(QUENTA_BUILD_DIR) + "/cgenerator-settings-frame.png";
    ASSERT_TRUE(image.save(QString::fromStdString(out)));
    // The Browse buttons keep their distance to the right edge when the page widens.
    EXPECT_EQ(f->OutputFileBrowseButton->geometry().right(), 520 - 17 - 1);
    // QRect::right() is left + width - 1, hence the final 1: a margin of 113 in a width of 520
    // gives 406.
    EXPECT_EQ(f->TemplateFileEdit->geometry().right(), 520 - 113 - 1);
}

} // namespace
