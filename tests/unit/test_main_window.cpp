// SPDX-License-Identifier: MIT

#include "codec/HexListing.h"
#include "log/Log.h"
#include "log/LogUnit.h"
#include "settings/FormSettings.h"
#include "app/FormMain.h"
#include "widgets/MenuBarHighlight.h"
#include "widgets/LongLineEdit.h"
#include "tests/unit/ModalBoxes.h"
#include "tests/unit/QtPrinters.h"
#include "tests/unit/TemporaryProgram.h"
#include "tests/unit/SystemLines.h"
#include "tests/unit/TempFiles.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QClipboard>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStyleHints>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QSignalSpy>
#include <QPointer>

#include <functional>
#include <memory>
#include <random>

namespace korvane {

namespace {

// The settings file sits in the same folder as the executable, so a test can lay it down before
// the windows are made and read it back after they close.
QString IniPath(const QTemporaryDir &dir)
{
    return dir.filePath(QStringLiteral("korvane.ini"));
}

// The main window of an executable that lies in a temporary folder of its own.
class MainWindow : public testing::Test
{
protected:
    // A fatal failure here or inside Open() makes the test body be skipped, so the tests may use
    // window without checking it for null.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Open();
    }

    // Also serves tests that want a restart with prepared settings. They call windows.reset()
    // first: make_unique builds the new object before the assignment destroys the old one, so
    // without the reset two sets of windows would exist at once. When called from a test body, a
    // failed ASSERT leaves this method only and the body runs on.
    void Open()
    {
        windows = std::make_unique<ApplicationWindows>(ThisProgram, ExecutableIn(dir), TestBuildTimestamp);
        windows->Create();
        // Create() has to come before this read of the global. After windows.reset() the member is
        // stale until Open() runs again; a test that makes its windows by hand goes through
        // frmMain instead.
        window = frmMain;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    // The click runs inside CloseMessageBoxes, because a modal box would otherwise hold the test
    // until somebody closed it. An empty result means that the click was silent.
    std::vector<SeenBox> Click(QPushButton *button)
    {
        return CloseMessageBoxes([button] { QTest::mouseClick(button, Qt::LeftButton); });
    }

    // Declared ahead of windows because members are destroyed in reverse order: the windows go
    // first, while the folder holding their settings and log still exists.
    QTemporaryDir dir;
    std::unique_ptr<ApplicationWindows> windows;
    TfrmMain *window = nullptr;
};

} // namespace

TEST_F(MainWindow, CompressShowsListingAndCount)
{
    EXPECT_EQ(window->lblBytes->text(), "[bytes]");
    EXPECT_TRUE(Click(window->btnCompressText).empty());
    // For the initial text "abcdef" the 14 bytes are the zlib header 78 9C, eight bytes of deflate
    // data and the Adler-32 checksum 08 1E 02 56. Its low half is 1 + 97 + 98 + 99 + 100 + 101 +
    // 102 = 598 = 0x0256.
    EXPECT_EQ(window->edTextCompressed->text(), "78, 9C, 4B, 4C, 4A, 4E, 49, 4D, 03, 00, 08, 1E, 02, 56, ");
    EXPECT_EQ(window->lblBytes->text(), "14 B");
    // The listing is not carried over to the lower half of the window; tests that uncompress copy
    // it there themselves.
    EXPECT_TRUE(window->edHex->text().isEmpty());
}

TEST_F(MainWindow, CompressFailureKeepsListingAndCount)
{
    // A successful run first, so that there is a listing and a count for the failure to leave
    // alone.
    Click(window->btnCompressText);
    // The fixed seed gives the same text on each run, since the standard defines the output of
    // mt19937. The characters run from 33 to 126, printable ASCII without the space. With 94
    // equally likely values a character carries about 6.55 bits, so 3000 of them cannot be
    // expected to shrink much below 2450 bytes.
    std::mt19937 random(99);
    QString incompressible;
    for (int i = 0; i < 3000; ++i)
        incompressible += QChar(33 + int(random() % 94));
    window->edText->setText(incompressible);
    const auto boxes = Click(window->btnCompressText);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error compressing");
    EXPECT_EQ(boxes[0].title, "korvane");
    EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(boxes[0].families, window->font().families()) << "the box takes other faces than the window";
    EXPECT_EQ(window->lblBytes->text(), "14 B");
    // A byte takes four characters in the listing, two digits, a comma and a space, so the 14
    // bytes of the first run make 56.
    EXPECT_EQ(window->edTextCompressed->text().size(), 14 * 4);
}

TEST_F(MainWindow, AltWithALetterTypesNothing)
{
    window->edText->setFocus();
    // The text starts out selected, and a typed character would replace it. Moving to the end
    // without selecting makes a stray letter show up as an addition to "abcdef".
    window->edText->end(false);
    for (const Qt::Key key : {Qt::Key_C, Qt::Key_F, Qt::Key_1})
        QTest::keyClick(window->edText, key, Qt::AltModifier);
    QTest::keyClick(window->edText, Qt::Key_C, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(window->edText->text(), "abcdef");
    // A plain letter must still arrive; otherwise a field that ignores the keyboard altogether
    // would pass the checks above.
    QTest::keyClicks(window->edText, QStringLiteral("g"));
    EXPECT_EQ(window->edText->text(), "abcdefg");
    // Ctrl+Alt is AltGr on some keyboards, and types.
    QKeyEvent altGr(QEvent::KeyPress, Qt::Key_At, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("@"));
    // The event is built by hand so that it carries the text "@" together with both modifiers, as
    // a keyboard layout with AltGr delivers it. sendEvent handles it before returning, so the
    // result can be checked at once.
    QApplication::sendEvent(window->edText, &altGr);
    EXPECT_EQ(window->edText->text(), "abcdefg@");
}

// Alt alone puts the keyboard on the menu bar's first entry, which shows it
// highlighted, as an open menu's entry is.
TEST_F(MainWindow, AltAloneHighlightsTheFirstEntryOfTheMenuBar)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QMenuBar *bar = window->menuBar();
    const QRect file = bar->actionGeometry(window->miFile);
    // Taken from the bar's own palette and not written as a fixed colour, so the test follows
    // whatever style and colour scheme it runs under.
    const QRgb highlight = bar->palette().color(QPalette::Highlight).rgb();
    // Counts the pixels that have exactly the highlight colour and asks for more than a quarter of
    // the entry: an entry of 40 by 20 pixels needs over 200. The name drawn on top, with its
    // smoothed edges, may take the rest.
    const auto highlighted = [&] {
        const QImage image = bar->grab(file).toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y).rgb() == highlight;
        return count > image.width() * image.height() / 4;
    };
    // The entries off the highlight still show their names.
    const auto inked = [bar](QAction *entry) {
        // Dark pixels stand for the letters of the name. The picture is cut to the one entry, so
        // ink in its neighbours does not count.
        const QImage image = bar->grab(bar->actionGeometry(entry)).toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y).lightness() < 128;
        return count;
    };
    // The state before the key is checked too: without it, a bar that is always highlighted, or a
    // name that is not drawn in dark pixels, would make the later checks meaningless.
    EXPECT_FALSE(highlighted());
    EXPECT_GT(inked(window->miFile), 10);
    // Press and release are sent apart because the menu bar takes the keyboard when Alt is
    // released with no other key in between. The release carries no modifier, as Alt is up by
    // then.
    QTest::keyPress(window->edText, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(window->edText, Qt::Key_Alt);
    ASSERT_TRUE(bar->hasFocus()) << "the keyboard is not on the menu bar";
    EXPECT_EQ(bar->activeAction(), window->miFile);
    EXPECT_TRUE(highlighted());
    for (QAction *entry : bar->actions()) {
        if (entry != window->miFile) {
            EXPECT_GT(inked(entry), 10) << entry->text().toStdString() << " shows no name";
        }
    }
    // Escape gives the keyboard back, and the highlight has to go with it.
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_FALSE(highlighted());
}

// Under every style, Alt alone and F10 alike put the keyboard on the menu
// bar's first entry with no menu open; Right goes on to the next entry, and
// Down opens its menu.
TEST_F(MainWindow, AltAndF10EnterTheMenuBarUnderEveryStyle)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QMenuBar *bar = window->menuBar();
    // The style belongs to the whole application and would outlast this test, so its name is kept
    // for putting it back at the end.
    const QString style = QApplication::style()->name();
    // Both ways in are stored as std::function because the pairs in the loop below form one
    // initializer list and need a common type; two bare lambdas would have two different types.
    const std::function<void()> alt = [this] {
        QTest::keyPress(window->edText, Qt::Key_Alt, Qt::AltModifier);
        QTest::keyRelease(window->edText, Qt::Key_Alt);
    };
    const std::function<void()> f10 = [this] { QTest::keyClick(window->edText, Qt::Key_F10); };
    for (const QString &name : QStyleFactory::keys()) {
        QApplication::setStyle(name);
        // Called again after each setStyle, the final restoring one included, so that the bar is
        // prepared under the style now in force.
        ShowKeyboardHighlight(bar);
        for (const auto &[key, enter] : {std::pair{"Alt", alt}, std::pair{"F10", f10}}) {
            const std::string where = name.toStdString() + ", " + key;
            // The focus goes back to the text for each round, since the keys are sent there and
            // the previous round ended in the menu bar.
            window->edText->setFocus();
            enter();
            // These checks are EXPECT and not ASSERT on purpose of the flow: a failure under one
            // style must not return early and skip the lines that restore the application's style.
            EXPECT_TRUE(bar->hasFocus()) << where;
            EXPECT_EQ(bar->activeAction(), window->miFile) << where;
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << where;
            QTest::keyClick(bar, Qt::Key_Right);
            // miView is a menu, so the bar knows it by its menuAction(), while miFile is itself
            // the action and is compared directly.
            EXPECT_EQ(bar->activeAction(), window->miView->menuAction()) << where;
            QTest::keyClick(bar, Qt::Key_Down);
            EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activePopupWidget() == window->miView; }))
                << where;
            // Clean-up for the next round. Escape closes the popup on top, so the loop goes on
            // until none is left; the bar may still hold the keyboard afterwards and then takes an
            // Escape of its own.
            while (QApplication::activePopupWidget())
                QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
            if (bar->hasFocus())
                QTest::keyClick(bar, Qt::Key_Escape);
        }
    }
    QApplication::setStyle(style);
    ShowKeyboardHighlight(bar);
}

TEST_F(MainWindow, TheFocusStartsInTheTextAndTabFollowsTheDesign)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_EQ(QApplication::focusWidget(), window->edText) << "typing goes elsewhere";
    EXPECT_EQ(window->edText->selectedText(), "abcdef") << "typing does not replace the text";
    // The order Tab is expected to follow. The first entry already has the focus, so the loop
    // starts at index 1, and i is also the number of presses made so far.
    const std::vector<QWidget *> order{window->edText, window->btnCompressText, window->edTextCompressed,
                                       window->edHex,  window->edUncompressed,  window->btnUncompress};
    for (std::size_t i = 1; i < order.size(); ++i) {
        // Sent to whichever widget has the focus now, as a real key press would be, and not to the
        // one the list expects.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << "after " << i << " presses of Tab";
    }
    // The edits' font: the design's 8 points, fixed-pitch.
    for (const QWidget *edit : std::initializer_list<QWidget *>{window->edText, window->edTextCompressed, window->edHex,
                                                                window->edUncompressed}) {
        // This looks at the font that was asked for; the check on fontInfo() below looks at the
        // one the platform found for it.
        EXPECT_EQ(edit->font().pointSize(), 8);
        EXPECT_TRUE(edit->font().fixedPitch());
        // What is drawn, where the platform has fonts: Qt's offscreen one
        // has none on Windows.
        if (!QFontDatabase::families().isEmpty()) {
            EXPECT_TRUE(edit->fontInfo().fixedPitch()) << edit->fontInfo().family().toStdString();
        }
    }
}

TEST_F(MainWindow, TypedTextRoundTrips)
{
    window->edText->clear();
    QTest::keyClicks(window->edText, QStringLiteral("Hello, bench"));
    Click(window->btnCompressText);
    // The listing is copied as it stands, with the comma and space behind the last byte, so the
    // reader must accept what the writer produces.
    window->edHex->setText(window->edTextCompressed->text());
    EXPECT_TRUE(Click(window->btnUncompress).empty());
    EXPECT_EQ(window->edUncompressed->text(), QStringLiteral("Hello, bench"));
}

TEST_F(MainWindow, TextIsCompressedAsUtf8)
{
    window->edText->setText(QStringLiteral("Grüße"));
    Click(window->btnCompressText);
    // The count shows the encoding. "Grüße" is 7 bytes in UTF-8, which deflate packs into 3 + 3 *
    // 8 + 4 * 9 + 7 = 70 bits, or 9 bytes; header and checksum add 6, giving 15. As Latin-1 it
    // would be 5 bytes and come to 13.
    EXPECT_EQ(window->lblBytes->text(), "15 B");
    window->edHex->setText(window->edTextCompressed->text());
    Click(window->btnUncompress);
    EXPECT_EQ(window->edUncompressed->text(), QStringLiteral("Grüße"));

    // Inflated bytes that are no UTF-8 show as replacement characters.
    window->edHex->setText(QStringLiteral("78 9C FB 0F 00 01 00 01 00"));
    // The stream set above inflates to the single byte FF, which cannot occur in UTF-8. Its
    // checksum 01 00 01 00 fits: 1 + 255 = 256 = 0x0100 in both halves.
    Click(window->btnUncompress);
    EXPECT_EQ(window->edUncompressed->text(), QString(QChar::ReplacementCharacter));
}

TEST_F(MainWindow, LongPastedTextIsNotCut)
{
    // Longer than 32767 characters, the length at which a QLineEdit cuts its text unless told
    // otherwise.
    const QString text(40000, QChar('a'));
    window->edText->setText(text);
    EXPECT_EQ(window->edText->text(), text);
    Click(window->btnCompressText);
    window->edHex->setText(window->edTextCompressed->text());
    const auto boxes = Click(window->btnUncompress);
    // A run of one letter has a short listing but inflates to 40000 bytes, far beyond the 1024
    // that the table further down shows whole, so this direction ends in a box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Error uncompressing!");
}

namespace {

// The cast matters where char is signed: 9C would be passed on as a negative int and printed as
// FFFFFF9C. The bytes 78 9C become "78, 9C, ", with the separator after the last one too, like the
// window's own listing.
QString ListingOf(const QByteArray &bytes)
{
    QString listing;
    for (char byte : bytes)
        listing += QString::asprintf("%02X, ", static_cast<unsigned char>(byte));
    return listing;
}

QByteArray Stream(const QByteArray &data)
{
    // qCompress puts a 4-byte length in front of the zlib stream.
    return qCompress(data).mid(4);
}

} // namespace

TEST_F(MainWindow, UncompressShowsTheTextOrTellsWhyAndLeavesTheOutput)
{
    // The window's own part: what it shows, and which box; the stream
    // variants are the codec's table.
    const QByteArray exact(1024, 'x');
    // An empty message marks a case that must succeed silently with text; otherwise message is the
    // box expected and text is not looked at.
    struct Case
    {
        const char *name;
        QString listing;
        QString text;    // shown on success
        QString message; // or the failure told
    };
    // The size 5 is given for "ab\0cd" because QByteArray would otherwise stop at the zero byte.
    // "0x1F" counts as uneven because x is no hex digit, which leaves the three digits 0, 1 and F.
    // The truncated stream breaks off inside the deflate data, before any checksum.
    const Case cases[] = {
        {"listing as written", ListingOf(Stream("Hello, bench")), "Hello, bench", ""},
        {"zero byte cuts the text", ListingOf(Stream(QByteArray("ab\0cd", 5))), "ab", ""},
        {"exactly 1024 bytes shown whole", ListingOf(Stream(exact)), QString::fromLatin1(exact), ""},
        {"odd digit count", "0x1F", "", "uneven!"},
        {"empty listing", "", "", "Error uncompressing!"},
        {"truncated stream", "78 9C 4B 4C", "", "Error uncompressing!"},
    };
    for (const Case &c : cases) {
        // Set anew for each case: on failure this word must still be there, and on success it must
        // be gone, so the output of an earlier case cannot pass for this one.
        window->edUncompressed->setText(QStringLiteral("kept"));
        window->edHex->setText(c.listing);
        const auto boxes = Click(window->btnUncompress);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(boxes.empty()) << c.name;
            EXPECT_EQ(window->edUncompressed->text(), c.text) << c.name;
        } else {
            // ASSERT, because boxes[0] on the next line would read past the end of an empty
            // vector.
            ASSERT_EQ(boxes.size(), 1u) << c.name;
            EXPECT_EQ(boxes[0].text, c.message) << c.name;
            EXPECT_EQ(boxes[0].title, "korvane") << c.name;
            EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon) << c.name;
            EXPECT_EQ(window->edUncompressed->text(), "kept") << c.name;
        }
    }
}

// A text that the program sets into a field is shown from its first
// character, whatever its length: the "78, 9C" a user looks for first.
TEST_F(MainWindow, SetTextsAreShownFromTheirStart)
{
    // Long enough that its listing, at four characters a byte, does not fit the width of the
    // field; a field scrolled to its end would hide the first character.
    const QString sentence = QStringLiteral("The quick brown fox jumps over the lazy dog, twice over.");
    window->edText->setText(sentence);
    Click(window->btnCompressText);
    window->edHex->setText(window->edTextCompressed->text());
    Click(window->btnUncompress);
    ASSERT_EQ(window->edUncompressed->text(), sentence);
    for (QWidget *field :
         {static_cast<QWidget *>(window->edTextCompressed), static_cast<QWidget *>(window->edUncompressed)}) {
        QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(field)->textInterface();
        ASSERT_TRUE(text);
        // The rectangle is in screen coordinates, hence the mapping of the field's corner with
        // mapToGlobal before the two are compared. Testing the centre tolerates a character box
        // that reaches slightly over the field's edge.
        const QRect first = text->characterRect(0);
        const QRect shown(field->mapToGlobal(QPoint(0, 0)), field->size());
        EXPECT_TRUE(shown.contains(first.center())) << field->accessibleName().toStdString();
    }
}

// Every control at the design's place, in the client area under the menu
// bar: the edits, buttons and status bar with their sizes, the labels at
// their places with their text's width.
TEST_F(MainWindow, EveryControlIsAtItsDesignedPlace)
{
    struct Place
    {
        QWidget *control;
        QRect designed;
    } const places[] = {
        {window->edText, {64, 8, 265, 22}},
        {window->btnCompressText, {460, 8, 75, 25}},
        {window->edTextCompressed, {64, 48, 471, 22}},
        {window->edHex, {64, 120, 471, 22}},
        {window->edUncompressed, {64, 160, 265, 22}},
        {window->btnUncompress, {460, 158, 75, 25}},
        {window->StatusBar, {0, 199, 543, 19}},
    };
    // The height of the menu bar depends on style and font. Subtracting the central widget's
    // origin removes it, and mapping through the window works for the status bar as well, which
    // lies outside the central widget.
    const QPoint client = window->centralWidget()->mapTo(window, QPoint(0, 0));
    for (const Place &p : places)
        EXPECT_EQ(QRect(p.control->mapTo(window, QPoint(0, 0)) - client, p.control->size()), p.designed)
            << p.control->accessibleName().toStdString() << " " << p.control->metaObject()->className();
    struct Caption
    {
        QLabel *label;
        QPoint designed;
    } const captions[] = {
        {window->Label1, {8, 11}},  {window->Label2, {9, 51}},  {window->lblBytes, {474, 76}},
        {window->Label3, {8, 123}}, {window->Label4, {9, 163}},
    };
    for (const Caption &c : captions) {
        // pos() is relative to the label's parent, so this holds as long as the labels sit
        // directly in a widget whose corner is the client area's origin.
        EXPECT_EQ(c.label->pos(), c.designed) << c.label->text().toStdString();
        EXPECT_EQ(c.label->width(), c.label->sizeHint().width()) << c.label->text().toStdString() << " is cut";
    }
}

TEST_F(MainWindow, LayoutAndMenu)
{
    EXPECT_EQ(window->windowTitle(), "frmMain");
    // The status bar lies below the central widget, so its height is added: 199 + 19 = 218, the
    // same split as the status bar's designed rectangle in the test above.
    EXPECT_EQ(window->centralWidget()->size() + QSize(0, window->StatusBar->height()), QSize(543, 218));
    // File is a plain action on the bar and opens no menu.
    EXPECT_EQ(window->miFile->menu(), nullptr);
    QStringList entries;
    for (QAction *action : window->menuBar()->actions())
        entries << action->text();
    EXPECT_EQ(entries, QStringList({"File", "View", "Configuration", "Help"}));
    EXPECT_EQ(window->actShowLog->text(), "Log");
    EXPECT_EQ(window->actShowSettings->text(), "Settings");
    EXPECT_EQ(window->actShowAbout->text(), "About");
    EXPECT_TRUE(window->StatusBar->currentMessage().isEmpty());
    EXPECT_FALSE(window->btnCompressText->isDefault());
    EXPECT_FALSE(window->btnUncompress->isDefault());
}

TEST_F(MainWindow, ResizedWindowSpringsBackToItsSizeAndPlace)
{
    // Moved by the user, then resized as a drag of the top-left corner does
    // it: larger, and moved.
    window->move(100, 80);
    // A window system may carry out a move later than the call, so the test waits for the new
    // place before taking it as the reference.
    ASSERT_TRUE(QTest::qWaitFor([this] { return window->frameGeometry().topLeft() == QPoint(100, 80); }, 1000));
    const QRect designed = window->frameGeometry();
    // The window grows by 20 by 15 and moves up and left by as much, from (100, 80) to (80, 65),
    // so its bottom-right corner stays put. Size and place must both come back.
    window->resize(window->size() + QSize(20, 15));
    window->move(designed.topLeft() - QPoint(20, 15));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->frameGeometry() == designed; }, 1000))
        << window->frameGeometry().x() << "," << window->frameGeometry().y() << " " << window->frameGeometry().width()
        << "x" << window->frameGeometry().height();
}

TEST_F(MainWindow, FirstRunOpensAt30And30AndSavesTheEightKeysAtClose)
{
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(30, 30));
    EXPECT_FALSE(window->isMaximized());
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    // Nothing is written at start-up; the file comes into being at the close below.
    EXPECT_FALSE(QFile::exists(IniPath(dir)));

    window->move(40, 50);
    EXPECT_TRUE(window->close());
    // The frame is what gets stored, title bar and borders included, and not the smaller client
    // size.
    const QRect frame = window->frameGeometry();
    // A new file gets the platform's own line ends, so the expected text is converted before the
    // comparison. The keys are compared with their order.
    EXPECT_EQ(ReadAll(IniPath(dir)),
              QStringLiteral("[frmMain]\nAppWidth=%1\nAppHeight=%2\nAppPositionX=40\nAppPositionY=50\n"
                             "Maximized=0\nAlwaysOnTop=0\n[Logging]\nLogToFile=0\nMaxUiLogLines=1000\n")
                  .arg(frame.width())
                  .arg(frame.height())
                  .toLatin1()
                  .replace("\n", SystemLineEnd().data()));
}

TEST_F(MainWindow, AFramePartlyOffTheScreenIsPulledOnto)
{
    // The stored place fits the stored size, but the window is wider.
    windows.reset();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // On a screen 800 wide the stored x is 550, where a window of 250 would just fit. The real
    // window is wider and hangs over the right edge.
    WriteAll(IniPath(dir), QStringLiteral("[frmMain]\nAppWidth=250\nAppPositionX=%1\nAppPositionY=%2\n")
                               .arg(screen.width() - 250)
                               .arg(screen.height() - 200)
                               .toLatin1());
    Open();
    // Guards the premise: a window no wider than the stored 250 would already fit across, and the
    // test would prove nothing.
    ASSERT_GT(window->frameGeometry().width(), 250);
    // The window is looked at every 50 ms until it has a frame, and moved
    // at the first look that finds one; without a frame the looks end.
    QPointer<QTimer> looks;
    // The timer has no name to ask for, so it is found as the window's active direct child with an
    // interval of 50. The QPointer turns null when the timer is deleted, which is how the end of
    // the looks is noticed below.
    for (QTimer *timer : window->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        if (timer->isActive() && timer->interval() == 50)
            looks = timer;
    ASSERT_TRUE(looks);
    QSignalSpy ticks(looks.data(), &QTimer::timeout);
    EXPECT_TRUE(QTest::qWaitFor([this, screen] { return screen.contains(window->frameGeometry()); }, 3000))
        << window->frameGeometry().x() << "," << window->frameGeometry().y();
    EXPECT_TRUE(QTest::qWaitFor([&looks] { return looks.isNull(); }, 3000)) << "the looks never end";
    // Frame and client rectangle differ only where the platform draws a frame. Without one there
    // is no look that could find it, and the count is not checked.
    if (window->frameGeometry() != window->geometry()) {
        EXPECT_LE(ticks.count(), 1) << "moved only at look " << ticks.count();
    }
}

TEST_F(MainWindow, TroubleSavingTheSettingsReachesTheLogFile)
{
    // The old windows go before the file is written, so the new ones start from exactly this
    // content.
    windows.reset();
    WriteAll(IniPath(dir), "[Logging]\nLogToFile=1\n");
    ASSERT_TRUE(QFile::setPermissions(IniPath(dir), QFile::ReadOwner)); // read-only by intent
    Open();
    window->close();
    const QByteArray log = ReadAll(dir.filePath(QStringLiteral("korvane.log")));
    // The text is matched up to the colon and space; the reason that follows comes from the system
    // and is left open.
    EXPECT_TRUE(log.contains(QByteArray(" the settings could not be saved to ")
                             + PathBytes(EncodePath(IniPath(dir))).c_str() + ": "))
        << log.constData();
}

TEST_F(MainWindow, MaximisedCloseKeepsThePlacementAsRead)
{
    windows.reset();
    WriteAll(IniPath(dir), "; kept\n[frmMain]\nAppWidth=100\nAppPositionX=-5\nMaximized=1\nAlwaysOnTop=1\n");
    Open();
    EXPECT_TRUE(window->isMaximized());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->close());
    // Values out of range come back corrected: width 100 as 250, x -5 as 0. The missing height and
    // y are filled in as 300 and 30, behind the section's existing keys. The comment line and the
    // order of the keys survive, and the maximised size is not stored as the placement.
    EXPECT_EQ(ReadAll(IniPath(dir)), "; kept\n[frmMain]\nAppWidth=250\nAppPositionX=0\nMaximized=1\nAlwaysOnTop=1\n"
                                     "AppHeight=300\nAppPositionY=30\n[Logging]\nLogToFile=0\nMaxUiLogLines=1000\n");
}

TEST(MainWindowLog, LogFileFollowsLogToFile)
{
    QTemporaryDir dir;
    const QString logPath = dir.filePath(QStringLiteral("korvane.log"));
    {
        // In a block of its own, so that these windows are gone before the settings change and the
        // second set is made.
        ApplicationWindows windows(ThisProgram, ExecutableIn(dir), TestBuildTimestamp);
        windows.Create();
        frmMain->show();
        frmMain->hide();
        frmMain->show();
        EXPECT_FALSE(QFile::exists(logPath));
    }

    WriteAll(IniPath(dir), "[Logging]\nLogToFile=1\n");
    ApplicationWindows windows(ThisProgram, ExecutableIn(dir), TestBuildTimestamp);
    windows.Create();
    ASSERT_TRUE(QFile::exists(logPath));
    // Create() already makes the file, but the start line is written at the show.
    EXPECT_EQ(ReadAll(logPath), "");
    frmMain->show();
    QByteArray content = ReadAll(logPath);
    const QByteArray line = QByteArray::fromStdString(SystemLines(" Application started\n"));
    // The stamp takes 23 characters. The line's size is measured after SystemLines has put in the
    // platform's line end, so the sum holds whether that is one byte or two.
    EXPECT_EQ(content.size(), 23 + line.size()) << "a time stamp and the line";
    EXPECT_TRUE(content.endsWith(line)) << content.constData();

    // Each show writes one more line.
    frmMain->hide();
    frmMain->show();
    EXPECT_EQ(ReadAll(logPath).count(line), 2);
}

TEST_F(MainWindow, LogCommandShowsTheStartLineAndBringsTheWindowForward)
{
    EXPECT_FALSE(frmLog->isVisible());
    window->actShowLog->trigger();
    EXPECT_TRUE(frmLog->isVisible());
    // The log window may show a line some time after it was written, so the text is waited for.
    EXPECT_TRUE(
        QTest::qWaitFor([] { return frmLog->redMain->toPlainText().endsWith(" Application started\n"); }, 1000));
    // 44 characters: the 23 of the stamp and a space make 24, "Application started" with its
    // newline makes 20.
    EXPECT_EQ(frmLog->redMain->toPlainText().size(), 24 + 20);

    // The main window is brought to the front first; the second trigger then has to raise a log
    // window that is already visible, not merely show it.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->actShowLog->trigger();
    EXPECT_TRUE(QTest::qWaitForWindowActive(frmLog));
}

TEST(MainWindowLog, StartUpTroubleReachesTheLogWindow)
{
    // A folder where the log file should be: the line that says so is
    // written while the main window is made, before the log window is there.
    QTemporaryDir dir;
    WriteAll(IniPath(dir), "[Logging]\nLogToFile=1\n");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("korvane.log")));
    ApplicationWindows windows(ThisProgram, ExecutableIn(dir), TestBuildTimestamp);
    windows.Create();
    frmMain->show();
    frmMain->actShowLog->trigger();
    const auto shown = [] { return frmLog->redMain->toPlainText(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown().contains(" Application started\n"); }, 2000))
        << shown().toStdString();
    // The text ends in a newline, which would count as a third, empty line if empty parts were
    // kept.
    const QStringList lines = shown().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << shown().toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(" the log cannot be written to ") + dir.filePath("korvane.log")
                                  + ": Is a directory"))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(" Application started"));
}

TEST(MainWindowLog, EarlyLinesAreHeldUpToTheLargestCapacity)
{
    // Lines logged before the log window is connected are held, the newest
    // 10000 of them (the largest capacity offered); once it is connected,
    // lines go straight to it.
    QTemporaryDir dir;
    // Above the 10000 held lines, so that the log window's own limit does not drop any of the
    // 10002 lines expected here.
    WriteAll(IniPath(dir), "[Logging]\nMaxUiLogLines=20000\n");
    ApplicationWindows windows(ThisProgram, ExecutableIn(dir), TestBuildTimestamp);
    // Numbers 0 to 10004 are written before Create(). Of these 10005 lines the oldest five, 0 to
    // 4, are dropped, so "early 5" comes first and "early 10004" stands at index 9999, followed by
    // the two later lines.
    for (int i = 0; i < 10005; ++i)
        CLog::Instance()->Write("early %d", i);
    windows.Create();
    frmMain->show();
    CLog::Instance()->Write("after the first show");
    frmMain->actShowLog->trigger();
    const auto lines = [] { return frmLog->redMain->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines().size() >= 10002; }, 5000)) << lines().size();
    const QStringList shown = lines();
    ASSERT_EQ(shown.size(), 10002);
    EXPECT_TRUE(shown.front().endsWith(" early 5")) << shown.front().toStdString();
    EXPECT_TRUE(shown[9999].endsWith(" early 10004"));
    EXPECT_TRUE(shown[10000].endsWith(" Application started"));
    EXPECT_TRUE(shown[10001].endsWith(" after the first show"));
}

TEST_F(MainWindow, FirstShowHandsTheCapacityToTheLogWindow)
{
    // The windows are made by hand because Open() would show the main window at once, and the
    // state between Create() and the first show is what counts here.
    windows.reset();
    WriteAll(IniPath(dir), "[Logging]\nMaxUiLogLines=200\n");
    windows = std::make_unique<ApplicationWindows>(ThisProgram, ExecutableIn(dir), TestBuildTimestamp);
    windows->Create();
    // Until then the log window has its default of 1000, although the file already says 200.
    EXPECT_EQ(frmLog->maxUiLogLines, 1000u);
    frmMain->show();
    EXPECT_EQ(frmLog->maxUiLogLines, 200u);
}

TEST_F(MainWindow, TextPastTheBoundIsCutOnlyWithAMessage)
{
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // Pastes ten characters more than the bound into an emptied field. The parameter is auto so
    // that fields of different classes can be passed. A failed ASSERT inside leaves the lambda
    // only, not the test.
    const auto pastePastTheBound = [](auto *edit, int bound) {
        QApplication::clipboard()->setText(QString(bound + 10, QLatin1Char('7')));
        edit->clear();
        edit->setFocus();
        const std::vector<SeenBox> boxes = CloseMessageBoxes([edit] {
            QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
            // Keeps events running inside CloseMessageBoxes, so that a box put up after the key
            // press has returned is still seen and closed.
            QTest::qWait(50);
        });
        EXPECT_EQ(edit->text().size(), bound);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text,
                  QStringLiteral("Only the first %1 characters were taken: the field holds no more.").arg(bound));
    };
    pastePastTheBound(window->edText, int(MaxCompressibleTextLength));
    pastePastTheBound(window->edHex, 64 * 1024);
    // A large paste within the bound goes in at the cursor, whole and silently.
    window->edHex->setText(QStringLiteral("xy"));
    window->edHex->setCursorPosition(1);
    QApplication::clipboard()->setText(QString(5000, QLatin1Char('z')));
    EXPECT_TRUE(CloseMessageBoxes([this] {
                    QTest::keyClick(window->edHex, Qt::Key_V, Qt::ControlModifier);
                    QTest::qWait(50);
                }).empty());
    EXPECT_EQ(window->edHex->text(), QLatin1Char('x') + QString(5000, QLatin1Char('z')) + QLatin1Char('y'));
    // One character stood before the cursor and 5000 went in, so it ends up behind the pasted
    // text, at 5001.
    EXPECT_EQ(window->edHex->cursorPosition(), 5001);

    // A text that exactly fills the room is taken without the box; one a
    // character longer, at a cursor past the start, keeps what follows the
    // cursor and says that it was cut.
    for (const int extra : {0, 1}) {
        // With "x" before and "y" behind the cursor the room is 65536 - 2 = 65534 characters.
        // extra = 0 fills it exactly; extra = 1 brings 65535 and loses one. Either way the field
        // ends up the same, and extra is also the number of boxes expected.
        window->edHex->setText(QStringLiteral("xy"));
        window->edHex->setCursorPosition(1);
        QApplication::clipboard()->setText(QString(64 * 1024 - 2 + extra, QLatin1Char('z')));
        const std::vector<SeenBox> boxes = CloseMessageBoxes([this] {
            QTest::keyClick(window->edHex, Qt::Key_V, Qt::ControlModifier);
            QTest::qWait(50);
        });
        EXPECT_EQ(boxes.size(), std::size_t(extra)) << extra;
        EXPECT_EQ(window->edHex->text(), QLatin1Char('x') + QString(64 * 1024 - 2, QLatin1Char('z')) + QLatin1Char('y'))
            << extra;
    }
}

TEST_F(MainWindow, ScreenReadersHearEachFieldByItsLabel)
{
    struct Field
    {
        QWidget *widget;
        QString name;
    };
    // Both listings answer to "Hex zip", so the name alone cannot tell them apart; the
    // descriptions compared at the end have to.
    for (const Field &f : {Field{window->edText, "Input text"}, Field{window->edTextCompressed, "Hex zip"},
                           Field{window->edHex, "Hex zip"}, Field{window->edUncompressed, "Out text"}}) {
        QAccessibleInterface *field = QAccessible::queryAccessibleInterface(f.widget);
        ASSERT_TRUE(field);
        EXPECT_EQ(field->text(QAccessible::Name), f.name);
    }
    // The buddy ties a label to its field, and Qt takes the field's accessible name from it when
    // none is set.
    EXPECT_EQ(window->Label1->buddy(), window->edText);
    // The two listings are told apart.
    EXPECT_NE(QAccessible::queryAccessibleInterface(window->edTextCompressed)->text(QAccessible::Description),
              QAccessible::queryAccessibleInterface(window->edHex)->text(QAccessible::Description));
}

} // namespace korvane
