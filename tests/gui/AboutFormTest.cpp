/*
 * Checks the About window's fixed texts, its height and its two links, and that the notice label
 * gets at least its size hint with the default font and with 16-point text. A URL opener that
 * records each URL instead of opening it is installed first and put back at the end.
 */
#include "gui/AboutForm.h"
#include "app/UrlOpener.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

TEST(AboutForm, ShowsItsTextsAndOpensTheMakersAddresses)
{
    std::vector<QUrl> opened;
    const TUrlOpener previous = SetUrlOpener([&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    TAboutForm form;
    form.show();
    EXPECT_EQ(form.windowTitle(), "About");
    EXPECT_EQ(form.lblProgramName->text(), "Quaverly");
    EXPECT_EQ(form.lblversion->text(), "Version 1.0");
    const QStringList notice = form.lblWarning->text().split('\n');
    ASSERT_EQ(notice.size(), 4);
    EXPECT_TRUE(notice[3].endsWith("Larkspire"));
    EXPECT_EQ(form.height(), 260);

    // Each label's href sits between its first pair of double quotes, so section('"', 1, 1)
    // extracts it. Emitting linkActivated with it is what a click on the link does in a QLabel.
    emit form.lblHomePage->linkActivated(form.lblHomePage->text().section('"', 1, 1));
    emit form.lblSupport->linkActivated(form.lblSupport->text().section('"', 1, 1));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].scheme(), "https");
    EXPECT_EQ(opened[1].toString(), "mailto:support@quaverly.example");
    EXPECT_TRUE(form.lblSupport->text().contains(">support@quaverly.example<"));

    QTest::mouseClick(form.PreviewButton, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    SetUrlOpener(previous);
}

TEST(AboutForm, ShowsTheWholeNoticeAlsoWithLargerFonts)
{
    // 0 keeps the form's own font; 16 enlarges it so the layout has to grow to keep the whole
    // notice and the button inside the window.
    for (int points : { 0, 16 }) {
        SCOPED_TRACE(points);
        TAboutForm form;
        if (points) {
            QFont large = form.font();
            large.setPointSize(points);
            form.setFont(large);
        }
        form.show();
        const QLabel* notice = form.lblWarning;
        EXPECT_GE(notice->width(), notice->sizeHint().width());
        EXPECT_GE(notice->height(), notice->sizeHint().height());
        EXPECT_GE(form.width(), 334);
        EXPECT_GE(form.height(), 260);
        EXPECT_LT(form.PreviewButton->geometry().bottom(), form.height());
    }
}
