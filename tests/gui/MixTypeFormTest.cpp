/*
 * Checks the mix-type dialog's title, prompt and three radio captions, that it starts on mtBreak,
 * and that clicking each radio button and then OK hides the form, leaves that button checked and
 * makes MixType() report the matching choice.
 */
#include "gui/MixTypeForm.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(MixTypeForm, OffersTheThreeChoicesAndKeepsTheOneMade)
{
    TMixTypeForm form;
    form.show();
    EXPECT_EQ(form.windowTitle(), "Mix Type");
    EXPECT_EQ(form.findChild<QLabel*>("lblPrompt")->text(),
        "Please choose, what to do when the shorter audio reaches the end of the file:");
    EXPECT_EQ(form.rdBreak->text(), "Break mixing from this position");
    EXPECT_EQ(form.rdRepeat->text(), "Continue mixing, repeat the shorter audio");
    EXPECT_EQ(form.rdSilence->text(), "Continue mixing, silence in place of the shorter audio ");
    EXPECT_EQ(form.MixType(), mtBreak);

    // Silence comes first so each pass moves away from the choice before it, and break comes last
    // to show the default can be picked again after another choice.
    const std::pair<QRadioButton*, TMixType> choices[]
        = { { form.rdSilence, mtSilence }, { form.rdRepeat, mtRepeat }, { form.rdBreak, mtBreak } };
    for (auto [button, type] : choices) {
        // Shown again each pass because OK hid the form in the pass before.
        form.show();
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::mouseClick(form.btnOK, Qt::LeftButton);
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.MixType(), type);
        EXPECT_TRUE(button->isChecked());
    }
}
