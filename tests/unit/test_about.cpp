// SPDX-License-Identifier: MIT

#include "widgets/HandlerGuard.h"
#include "about/FormAbout.h"
#include "app/FormMain.h"
#include "tests/unit/ModalBoxes.h"
#include "tests/unit/QtPrinters.h"
#include "tests/unit/TemporaryProgram.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QRect>
#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cstdlib>
#include <memory>

namespace korvane {

namespace {

// Stands in for the desktop's browser.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

// An About box on screen whose link opens in the catcher.
class AboutLink : public testing::Test
{
protected:
    void SetUp() override
    {
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    }
    void TearDown() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    UrlCatcher browser;
    TfrmAbout about{ThisProgram, FilePath(), TestBuildTimestamp};
};

} // namespace

TEST(AboutBox, ShowsTitleVersionAndBuildTime)
{
    SetAppTitle(QStringLiteral("Korvane"));
    // The program's own executable carries its version.
    TfrmAbout about(ThisProgram, EncodePath(QStringLiteral(KORVANE_EXECUTABLE)), TestBuildTimestamp);
    EXPECT_EQ(about.ProductName, nullptr) << "its contents are made as it is first shown";
    about.show();
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_EQ(about.ProductName->text(), "Korvane");
    EXPECT_EQ(about.lblVersion->text(), QString::fromStdString(ThisProgram.version));
    EXPECT_EQ(about.lblBuildTimestamp->text(), "May  1 2026, 09:05:03");
    EXPECT_TRUE(about.ProductName->font().bold());
    EXPECT_TRUE(about.OKButton->isDefault());
    // A screen reader reads the whole box as it opens, in reading order.
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(&about);
    ASSERT_TRUE(box);
    EXPECT_EQ(
        box->text(QAccessible::Description),
        QStringLiteral("Korvane\nVersion %1\nBuilt May  1 2026, 09:05:03\nCopyright \u00A9 the Korvane developers\n"
                       "Try out zlib compression by hand.\nVisit %2 for updates and documentation.")
            .arg(QString::fromStdString(ThisProgram.version), QString::fromStdString(ThisProgram.makerUrl)));
    // A close button, which mutter and KWin show only when asked for, and
    // no minimise or maximise.
    EXPECT_TRUE(about.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(about.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));

    QTemporaryDir dir;
    TfrmAbout unversioned(ThisProgram, ExecutableIn(dir), TestBuildTimestamp);
    unversioned.show();
    EXPECT_EQ(unversioned.lblVersion->text(), "");
}

// Every control at the design's place in the box (the link's line moves
// with the address's length: TheLinkLineFitsForShortAndLongAddresses).
TEST(AboutBox, EveryControlIsAtItsDesignedPlace)
{
    TfrmAbout about(ThisProgram, EncodePath(QStringLiteral(KORVANE_EXECUTABLE)), TestBuildTimestamp);
    about.show();
    EXPECT_EQ(about.size(), QSize(298, 213));
    struct Place
    {
        QWidget *control;
        QRect designed;
    } const places[] = {
        {about.Panel1, {8, 8, 281, 161}},
        {about.ProgramIcon, {8, 8, 65, 57}},
        {about.OKButton, {111, 180, 75, 25}},
    };
    for (const Place &p : places)
        EXPECT_EQ(p.control->geometry(), p.designed) << p.control->metaObject()->className();
    struct Caption
    {
        QLabel *label;
        QPoint designed;
    } const captions[] = {
        {about.ProductName, {88, 8}},         {about.Version, {88, 27}},
        {about.lblVersion, {146, 27}},        {about.lblBuilt, {88, 46}},
        {about.lblBuildTimestamp, {146, 46}}, {about.Copyright, {8, 80}},
        {about.Comments, {8, 104}},
    };
    for (const Caption &c : captions)
        EXPECT_EQ(c.label->pos(), c.designed) << c.label->text().toStdString();
}

// The product name looks bold: its strokes hold clearly more ink than the
// same name in the regular face, at every scale the tests draw.
TEST(AboutBox, TheProductNameIsDrawnBold)
{
    SetAppTitle(QStringLiteral("Korvane"));
    TfrmAbout about(ThisProgram, FilePath(), TestBuildTimestamp);
    about.show();
    QLabel regular(about.ProductName->text());
    regular.setFont(about.Version->font());
    regular.adjustSize();
    const auto ink = [](QWidget *label) {
        const QImage image = label->grab().toImage();
        double total = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                total += 1.0 - image.pixelColor(x, y).lightnessF();
        return total;
    };
    const double bold = ink(about.ProductName), thin = ink(&regular);
    EXPECT_GT(bold, 1.3 * thin) << "bold " << bold << ", regular " << thin << " in "
                                << QFontInfo(about.ProductName->font()).family().toStdString();
}

// The picture is drawn for the screen it is on: at twice the pixels it shows
// the same design, with edges as sharp as at one.
TEST(AboutBox, ThePictureIsDrawnSharpAtEveryScale)
{
    TfrmAbout about(ThisProgram, FilePath(), TestBuildTimestamp);
    about.show();
    QWidget *picture = about.ProgramIcon;
    EXPECT_EQ(picture->size(), QSize(65, 57));
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap drawn(picture->size() * ratio);
        drawn.setDevicePixelRatio(ratio);
        drawn.fill(Qt::transparent);
        picture->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        const QImage image = drawn.toImage();
        // Design points (on the 60 x 53 grid) and the colours there.
        const auto at = [&](qreal x, qreal y) {
            return image.pixelColor(int(x * 65 / 60 * ratio), int(y * 57 / 54 * ratio));
        };
        EXPECT_EQ(at(0.2, 0.2).alpha(), 0) << "the tile's corner is round, at " << ratio;
        EXPECT_EQ(at(15, 11.5), QColor(240, 244, 250)) << "a line of text, at " << ratio;
        // The six lines of text, each as long as the design draws it: in
        // colour to a point before its end, the tile a point after it.
        const QRectF lines[] = {{9, 10, 17, 3}, {9, 16, 12, 3}, {9, 22, 7, 2},
                                {9, 27, 17, 3}, {9, 33, 12, 3}, {9, 39, 7, 3}};
        for (const QRectF &line : lines) {
            const qreal y = line.center().y();
            EXPECT_EQ(at(line.right() - 1, y), QColor(240, 244, 250)) << "short line at " << line.y() << ", " << ratio;
            EXPECT_NE(at(line.right() + 1.5, y), QColor(240, 244, 250)) << "long line at " << line.y() << ", " << ratio;
            EXPECT_NE(at(line.left() + 1, line.top() - 1.5), QColor(240, 244, 250))
                << "line at " << line.y() << " starts above, at " << ratio;
        }
        EXPECT_EQ(at(31, 27.5), QColor(255, 210, 80)) << "the arrow, at " << ratio;
        EXPECT_EQ(at(45.5, 27), QColor(250, 250, 255)) << "the bytes, at " << ratio;
        // The tile darkens from its bottom to its top.
        for (const QPointF point : {QPointF(30, 1.5), QPointF(5, 26.5), QPointF(30, 51.5)}) {
            const qreal t = point.y() / 53;
            const QColor tile(int(30 + 38 * t), int(90 + 48 * t), int(170 + 38 * t)), drawn = at(point.x(), point.y());
            EXPECT_LE(std::abs(drawn.red() - tile.red()) + std::abs(drawn.green() - tile.green())
                          + std::abs(drawn.blue() - tile.blue()),
                      6)
                << "the tile at " << point.y() << " is " << drawn.name().toStdString() << ", not "
                << tile.name().toStdString() << ", at " << ratio;
        }
        // Across the edge of a line of text, at most one pixel blends.
        int blended = 0;
        const int row = int(11.5 * 57 / 54 * ratio);
        for (int x = int(20 * 65 / 60 * ratio); x < int(32 * 65 / 60 * ratio); ++x) {
            const QColor c = image.pixelColor(x, row);
            blended += c != QColor(240, 244, 250) && c.red() > 90 && c.red() < 230;
        }
        EXPECT_LE(blended, 1) << "blurred at " << ratio;
    }
}

TEST(AboutBox, TheLinkLineFitsForShortAndLongAddresses)
{
    for (const char *address : {"https://k.example/", "https://korvane.example.org/",
                                "https://downloads.korvane.example.org/releases/and/docs/"}) {
        ProgramIdentity program = ThisProgram;
        program.makerUrl = address;
        TfrmAbout about(program, FilePath(), TestBuildTimestamp);
        about.show();
        const QRect visit = about.lblInfo1->geometry(), link = about.lblInfo2->geometry(),
                    rest = about.lblInfo3->geometry();
        EXPECT_FALSE(visit.intersects(link)) << address << ": the address covers \"Visit\"";
        EXPECT_FALSE(link.intersects(rest)) << address;
        // The rest of the sentence is on the panel, whole: on the same line
        // or, after a long address, on one of its own.
        EXPECT_LE(rest.right(), about.Panel1->width() - 1) << address;
        EXPECT_EQ(rest.width(), about.lblInfo3->sizeHint().width()) << address << ": cut";
    }
}

TEST(AboutBox, HelpAboutOpensItAndEnterClosesIt)
{
    QTemporaryDir dir;
    ApplicationWindows windows(ThisProgram, ExecutableIn(dir), TestBuildTimestamp);
    windows.Create();
    frmMain->show();
    for (int opening = 0; opening < 2; ++opening) {
        bool seen = false;
        WithModal([] { frmMain->actShowAbout->trigger(); },
                  [&seen](QWidget *modal) {
                      seen = modal == frmAbout;
                      EXPECT_EQ(frmAbout->ProductName->text(), "korvane");
                      EXPECT_EQ(frmAbout->lblBuildTimestamp->text(), "May  1 2026, 09:05:03");
                      QTest::keyClick(modal, Qt::Key_Return);
                      if (modal->isVisible()) {
                          ADD_FAILURE() << "Enter did not close the About box";
                          modal->close();
                      }
                  });
        EXPECT_TRUE(seen);
    }
}

TEST_F(AboutLink, OpensItsAddressInTheBrowser)
{
    EXPECT_EQ(about.lblInfo2->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(about.lblInfo2, Qt::LeftButton);
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(browser.opened[0], QUrl(about.lblInfo2->text()));
    EXPECT_TRUE(about.lblInfo2->text().startsWith("https://"));
}

TEST_F(AboutLink, IsReachableWithTheKeyboardAndTakesThePalettesColour)
{
    EXPECT_TRUE(about.OKButton->hasFocus());
    QTest::keyClick(&about, Qt::Key_Tab);
    ASSERT_TRUE(about.lblInfo2->hasFocus());
    EXPECT_EQ(about.lblInfo2->backgroundRole(), QPalette::Highlight) << "the focus does not show";
    QTest::keyClick(about.lblInfo2, Qt::Key_Return);
    QTest::keyClick(about.lblInfo2, Qt::Key_Space);
    EXPECT_EQ(browser.opened.size(), 2);
    EXPECT_TRUE(about.isVisible()) << "Enter on the link closed the box";

    // An assistive tool can press the link and move the focus to it.
    QAccessibleInterface *link = QAccessible::queryAccessibleInterface(about.lblInfo2);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), about.lblInfo2->text());
    ASSERT_NE(link->actionInterface(), nullptr);
    const QStringList actions = link->actionInterface()->actionNames();
    EXPECT_TRUE(actions.contains(QAccessibleActionInterface::pressAction())) << testing::PrintToString(actions);
    EXPECT_TRUE(actions.contains(QAccessibleActionInterface::setFocusAction())) << testing::PrintToString(actions);
    about.OKButton->setFocus();
    link->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    EXPECT_TRUE(about.lblInfo2->hasFocus());
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(browser.opened.size(), 3);
    // The picture is a graphic, not an empty label.
    QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(about.ProgramIcon);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->role(), QAccessible::Graphic);

    // Blue on the default palette, and whatever a dark palette makes links.
    about.OKButton->setFocus();
    EXPECT_EQ(about.lblInfo2->palette().color(about.lblInfo2->foregroundRole()), QColor(Qt::blue));
    QPalette dark = about.palette();
    dark.setColor(QPalette::Link, QColor(0x80, 0xC0, 0xFF));
    about.setPalette(dark);
    EXPECT_EQ(about.lblInfo2->palette().color(about.lblInfo2->foregroundRole()), QColor(0x80, 0xC0, 0xFF));
}

} // namespace korvane

#include "test_about.moc"
