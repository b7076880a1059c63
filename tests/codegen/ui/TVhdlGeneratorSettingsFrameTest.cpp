/*
 * Drives the settings page of the VHDL generator with simulated keys and clicks and compares what
 * it shows and stores. Settings flow from the generator into the page's controls, and storing
 * reads the controls back into a key-value map. The shared fixture installs scripted file dialogs,
 * so a Browse click gets its answer from the test, which has to queue it before the click.
 */
#include "codegen/ui/TVhdlGeneratorSettingsFrame.h"
#include "codegen/VhdlGenerator.h"
#include "platform/ScriptedDialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

class VhdlSettingsFrameTest : public ::testing::Test {
protected:
    // The dialogs are installed as a pointer to a member, so the destructor takes them out again
    // before that member dies.
    VhdlSettingsFrameTest() { Dialogs::install(&dialogs); }
    ~VhdlSettingsFrameTest() override { Dialogs::install(nullptr); }

    TVhdlGeneratorSettingsFrame* frame() {
        // The first call creates the frame with page as its parent; later calls hand back the same
        // frame.
        return dynamic_cast<TVhdlGeneratorSettingsFrame*>(generator.getSettingsFrame(PanelOwner{&page}));
    }

    // Members die in reverse order: the generator goes first, while the page that parents its
    // frame still exists.
    ScriptedDialogs dialogs;
    QWidget page;
    VhdlGenerator generator{&TVhdlGeneratorSettingsFrame::create};
};

TEST_F(VhdlSettingsFrameTest, IsCreatedOnceAndRoundTripsWhatIsLoadedAndTyped) {
    generator.setProjectFolder("/p/");
    TVhdlGeneratorSettingsFrame* f = frame();
    ASSERT_TRUE(f);
    QWidget otherOwner;
    EXPECT_EQ(generator.getSettingsFrame(PanelOwner{&otherOwner}), f);
    EXPECT_EQ(f->parentWidget(), &page);
    EXPECT_EQ(f->getProjectFolder(), "/p/");
    EXPECT_EQ(f->FrequencyEdit->text(), "10");
    EXPECT_TRUE(f->GenerateCommentsBox->isChecked());
    EXPECT_TRUE(f->OptimizeVariablesBox->isChecked());

    // The map has no optimizevariables key and that box stays checked, which is why the single
    // click further down ends in false.
    generator.loadSettings({{"templatefile", "t/v.tpl"}, {"frequency", "12,5"}, {"generatecomments", "yes"}});
    EXPECT_EQ(f->TemplateFileEdit->text(), "t/v.tpl");
    EXPECT_EQ(f->FrequencyEdit->text(), "12,5");
    EXPECT_FALSE(f->GenerateCommentsBox->isChecked()) << "only true or 1 checks the box";

    // keyClicks adds to the text already in the field, so the field is emptied first.
    f->OutputFileEdit->clear();
    QTest::keyClicks(f->OutputFileEdit, "gen/top.vhd");
    QTest::mouseClick(f->OptimizeVariablesBox, Qt::LeftButton);
    CodeGeneratorSettings stored;
    generator.storeSettings(stored);
    EXPECT_EQ(stored, (CodeGeneratorSettings{{"outputfile", "gen/top.vhd"},
                                             {"templatefile", "t/v.tpl"},
                                             {"frequency", "12,5"},
                                             {"generatecomments", "false"},
                                             {"optimizevariables", "false"}}));
    EXPECT_EQ(generator.getSettings().outputFile, "") << "storing reads the page only";
}

TEST_F(VhdlSettingsFrameTest, BrowseShowsPathsBelowTheProjectFolderRelatively) {
    generator.setProjectFolder("/home/proj/");
    TVhdlGeneratorSettingsFrame* f = frame();
    // The folder prefix matches without regard to case: the 11 characters of /HOME/PROJ/ are cut
    // and vhdl/top.vhd is left.
    dialogs.answerFile(true, "/HOME/PROJ/vhdl/top.vhd");
    QTest::mouseClick(f->OutputFileBrowseButton, Qt::LeftButton);
    EXPECT_EQ(f->OutputFileEdit->text(), "vhdl/top.vhd");
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown()[0].kind, ScriptedDialogs::Kind::SaveFile);
    EXPECT_EQ(dialogs.shown()[0].setup.title, "Output File");
    EXPECT_EQ(dialogs.shown()[0].setup.filter, "VHDL Files|*.vhd;*.vhdl|All Files|*.*");

    // A path outside the project folder stays absolute.
    dialogs.answerFile(true, "/other/top.vhd");
    QTest::mouseClick(f->TemplateFileBrowseButton, Qt::LeftButton);
    EXPECT_EQ(f->TemplateFileEdit->text(), "/other/top.vhd");
    // The record of shown dialogs grows with each click, so this second dialog is at index 1.
    EXPECT_EQ(dialogs.shown()[1].kind, ScriptedDialogs::Kind::OpenFile);
    EXPECT_EQ(dialogs.shown()[1].setup.title, "Template File");
    EXPECT_EQ(dialogs.shown()[1].setup.filter, "VHDL Files|*.vhd;*.vhdl|Text Files|*.txt|All Files|*.*");
}

TEST_F(VhdlSettingsFrameTest, RendersItsControls) {
    generator.loadSettings({{"templatefile", "templates/model.vhd"}, {"outputfile", "gen/top.vhd"}});
    TVhdlGeneratorSettingsFrame* f = frame();
    f->resize(520, 194);
    QImage image(f->size(), QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    image.fill(Qt::white);
    f->render(&image);
    const std::string out = std::string(QUENTA_BUILD_DIR) + "/vhdlgenerator-settings-frame.png";
    ASSERT_TRUE(image.save(QString::fromStdString(out)));
    EXPECT_EQ(f->OutputFileBrowseButton->x(), 520 - 106) << "the Browse buttons keep to the right edge";
    EXPECT_GE(f->FrequencyEdit->x(), f->findChild<QWidget*>("StaticText1")->geometry().right());
}

} // namespace
