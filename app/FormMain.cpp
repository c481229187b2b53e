// SPDX-License-Identifier: MIT

#include "app/FormMain.h"

#include "widgets/AltLetterFilter.h"
#include "widgets/DesignFont.h"
#include "widgets/FramePlace.h"
#include "widgets/HandlerGuard.h"
#include "widgets/MenuBarHighlight.h"
#include "widgets/Placement.h"
#include "widgets/Platform.h"
#include "widgets/Stacking.h"
#include "widgets/LongLineEdit.h"
#include "codec/HexListing.h"
#include "log/Log.h"
#include "app/LongTextGuard.h"
#include "app/MainWindowHost.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QWindow>

#include <type_traits>
#include <utility>

namespace korvane {

TfrmMain *frmMain = nullptr;

namespace {

// Client area at 96 dots per inch; the status bar takes its bottom 19 pixels.
constexpr int ClientWidth = 543;
constexpr int ClientHeight = 218;
constexpr int StatusBarHeight = 19;

// Every edit has a bound, so that a huge paste cannot freeze the window
// (QLineEdit lays out its whole line whenever it changes). The text to
// compress takes all that can still compress into the buffer, in an edit
// that lays out only what it shows. The listings and the inflated text take
// 64 KiB: a listing of the largest stream, as this program writes it, is
// 4096 characters, and one in any other spelling of up to 64 characters per
// byte fits as well; only the first 2048 digits are ever inflated. Inflated
// text is at most 1024 characters.
constexpr std::size_t MaxListingLength = 64 * 1024;

} // namespace

TfrmMain::TfrmMain(MainWindowHost &windows, QWidget *parent) : QMainWindow(parent), windows(windows)
{
    setWindowTitle(QStringLiteral("frmMain"));
    setFont(DesignFont(QStringLiteral("Tahoma")));
    SetOwnerWindow(this);
    BuildBench();
    NameEditsForScreenReaders();
    SetTabOrderAndFocus();
    BuildStatusBar();
    BuildMenu();
    ConnectHandlers();
    FixSize();
    RunHandler([this] { FormCreate(); });
}

TfrmMain::~TfrmMain()
{
    RunHandler([this] { FormDestroy(); });
}

void TfrmMain::BuildBench()
{
    auto *client = new QWidget(this);
    client->setFixedSize(ClientWidth, ClientHeight - StatusBarHeight);
    setCentralWidget(client);

    auto label = [client](int left, int top, const QString &text) {
        auto *l = new QLabel(text, client);
        l->move(left, top);
        l->adjustSize();
        return l;
    };
    // Text cut at the bound is never cut silently; the box comes once the
    // paste or key press is handled.
    auto place = [this](auto *e, int left, int top, int width, std::size_t maxLength) {
        e->setGeometry(left, top, width, 22);
        e->setFont(FixedPitchDesignFont());
        e->setMaxLength(int(maxLength));
        connect(e, &std::remove_pointer_t<decltype(e)>::inputRejected, this,
                [e] { TellWhatWasTaken(e, e->maxLength()); });
        IgnoreAltLetters(e);
        return e;
    };
    auto edit = [client, place](int left, int top, int width, std::size_t maxLength) {
        auto *e = place(new QLineEdit(client), left, top, width, maxLength);
        new LongTextGuard(e);
        return e;
    };
    auto button = [client](int left, int top, const QString &text) {
        auto *b = new QPushButton(text, client);
        b->setGeometry(left, top, 75, 25);
        b->setAutoDefault(false);
        return b;
    };

    Label1 = label(8, 11, QStringLiteral("Input text"));
    // The one edit whose bound lets in a million characters lays out only
    // what it shows.
    edText = place(new LongLineEdit(QStringLiteral("abcdef"), client), 64, 8, 265, MaxCompressibleTextLength);
    btnCompressText = button(460, 8, QStringLiteral("Compress"));
    Label2 = label(9, 51, QStringLiteral("Hex zip"));
    edTextCompressed = edit(64, 48, 471, MaxListingLength);
    lblBytes = label(474, 76, QStringLiteral("[bytes]"));
    Label3 = label(8, 123, QStringLiteral("Hex zip"));
    edHex = edit(64, 120, 471, MaxListingLength);
    Label4 = label(9, 163, QStringLiteral("Out text"));
    edUncompressed = edit(64, 160, 265, MaxListingLength);
    btnUncompress = button(460, 158, QStringLiteral("Uncompress"));
}

void TfrmMain::NameEditsForScreenReaders()
{
    // What a screen reader says of each edit: the label beside it, and for the
    // two listings which one is which.
    for (const auto &[label, edit] : {std::pair<QLabel *, QWidget *>{Label1, edText},
                                      {Label2, edTextCompressed},
                                      {Label3, edHex},
                                      {Label4, edUncompressed}}) {
        label->setBuddy(edit);
        edit->setAccessibleName(label->text());
    }
    edTextCompressed->setAccessibleDescription(QStringLiteral("The compressed text as a hex listing"));
    edHex->setAccessibleDescription(QStringLiteral("The hex listing to uncompress"));
}

void TfrmMain::SetTabOrderAndFocus()
{
    setTabOrder(edText, btnCompressText);
    setTabOrder(btnCompressText, edTextCompressed);
    setTabOrder(edTextCompressed, edHex);
    setTabOrder(edHex, edUncompressed);
    setTabOrder(edUncompressed, btnUncompress);

    // The window opens with the text to compress focused and selected, as
    // an edit that takes the focus selects its text on Windows, so that
    // typing replaces it at every start. Without a focus set here, Qt gives
    // it by the window's activation, which selects the text or not by the
    // reason that the window manager's timing makes.
    edText->setFocus();
    edText->selectAll();
}

void TfrmMain::BuildStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    StatusBar->setFixedHeight(StatusBarHeight);
    setStatusBar(StatusBar);
}

void TfrmMain::BuildMenu()
{
    // "File" is a plain entry of the menu bar: it has no drop-down and no command.
    miFile = menuBar()->addAction(QStringLiteral("File"));
    miView = menuBar()->addMenu(QStringLiteral("View"));
    actShowLog = miView->addAction(QStringLiteral("Log"));
    miSettings = menuBar()->addMenu(QStringLiteral("Configuration"));
    actShowSettings = miSettings->addAction(QStringLiteral("Settings"));
    miHelp = menuBar()->addMenu(QStringLiteral("Help"));
    actShowAbout = miHelp->addAction(QStringLiteral("About"));
    ShowKeyboardHighlight(menuBar());
    // F10 takes the keyboard into the menu bar, as on Windows, under every
    // style and whatever a screen reader does with Alt: onto its first
    // entry, as Alt does, and the arrows go on from there.
    auto *enterMenuBar = new QAction(this);
    enterMenuBar->setShortcut(Qt::Key_F10);
    addAction(enterMenuBar);
    connect(enterMenuBar, &QAction::triggered, this, [this] { EnterMenuBar(menuBar()); });
}

void TfrmMain::ConnectHandlers()
{
    connect(actShowLog, &QAction::triggered, this, Handler(this, &TfrmMain::actShowLogExecute));
    connect(actShowSettings, &QAction::triggered, this, Handler(this, &TfrmMain::actShowSettingsExecute));
    connect(actShowAbout, &QAction::triggered, this, Handler(this, &TfrmMain::actShowAboutExecute));
    connect(btnCompressText, &QPushButton::clicked, this, Handler(this, &TfrmMain::btnCompressTextClick));
    connect(btnUncompress, &QPushButton::clicked, this, Handler(this, &TfrmMain::btnUncompressClick));
}

void TfrmMain::FixSize()
{
    // The edges cannot be dragged, yet the window may be maximised.
    resize(sizeHint());
    new DesignedSizeKeeper(this);
}

void TfrmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The stored place is kept as read; only the window as shown is moved
    // onto the screen.
    if (!event->spontaneous() && !placed) {
        placed = true;
        KeepFrameOnScreenWhenFramed(this);
    }
    // Restoring from the task bar is spontaneous; only becoming visible counts.
    if (!event->spontaneous())
        RunHandler([this] { FormShow(); });
}

void TfrmMain::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    RunHandler([this, &canClose] { canClose = FormCloseQuery(); });
    event->setAccepted(canClose);
}

void TfrmMain::FormCreate()
{
    windows.ReadSettings(appSettings);
    // The border is fixed, so the stored size is not applied; it only bounds
    // the position while reading. The position is that of the outer frame.
    move(appSettings.AppPositionX, appSettings.AppPositionY);
    if (appSettings.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    // Stay-on-top and the logger's file; the other windows are not there yet.
    windows.ApplyOptions(*this, appSettings);
}

bool TfrmMain::FormCloseQuery()
{
    appSettings.Maximized = isMaximized();
    // A maximised window, and one whose place the platform does not tell,
    // keeps the placement read at start-up.
    if (!appSettings.Maximized && PlatformKnowsWindowPlaces()) {
        const QRect frame = frameGeometry();
        const QPoint place = FramePlace(this);
        appSettings.AppWidth = frame.width();
        appSettings.AppHeight = frame.height();
        appSettings.AppPositionY = place.y();
        appSettings.AppPositionX = place.x();
    }
    // The close goes on whatever happens.
    windows.SaveSettings(appSettings);
    return true;
}

void TfrmMain::FormShow()
{
    // On the first show, the log window takes its capacity and the logger's lines.
    windows.ApplyOptions(*this, appSettings);
    CLog::Instance()->Write("Application started");
}

void TfrmMain::FormDestroy()
{
    CLog::Destroy();
}

void TfrmMain::actShowAboutExecute()
{
    windows.ShowAbout();
}

void TfrmMain::actShowSettingsExecute()
{
    windows.ShowSettings(appSettings);
    // However the dialog closed, the options take effect now; the INI file
    // receives them when the main window closes.
    windows.ApplyOptions(*this, appSettings);
}

void TfrmMain::actShowLogExecute()
{
    windows.ShowLog();
}

void TfrmMain::btnCompressTextClick()
{
    std::string listing;
    std::size_t length = 0;
    if (!CompressToListing(edText->text().toStdString(), listing, length)) {
        ShowMessage(QStringLiteral("Error compressing"));
        return;
    }
    // Shown from its first byte, as an edit shows a text set into it on
    // Windows; QLineEdit leaves the caret, and the view, at the end.
    edTextCompressed->setText(QString::fromLatin1(listing.data(), int(listing.size())));
    edTextCompressed->setCursorPosition(0);
    lblBytes->setText(QStringLiteral("%1 B").arg(length));
    lblBytes->adjustSize();
}

void TfrmMain::btnUncompressClick()
{
    std::string text;
    // Hex digits are ASCII: whatever Latin-1 cannot hold is skipped all the same.
    switch (UncompressListing(edHex->text().toLatin1().toStdString(), text)) {
    case UncompressResult::Uneven:
        ShowMessage(QStringLiteral("uneven!"));
        return;
    case UncompressResult::Failed:
        ShowMessage(QStringLiteral("Error uncompressing!"));
        return;
    case UncompressResult::Ok:
        edUncompressed->setText(QString::fromStdString(text));
        edUncompressed->setCursorPosition(0);
        return;
    }
}

} // namespace korvane
