// SPDX-License-Identifier: MIT

#include "about/FormAbout.h"

#include "widgets/AccessibleRole.h"
#include "widgets/DesignFont.h"
#include "widgets/HandlerGuard.h"
#include "widgets/Placement.h"
#include "about/FileVersion.h"
#include "about/ProgramPicture.h"

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

namespace korvane {

TfrmAbout *frmAbout = nullptr;

TfrmAbout::TfrmAbout(const ProgramIdentity &program, const FilePath &exeName, const QString &buildTimestamp,
                     QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      contents([this, program, exeName, buildTimestamp] {
          BuildPanel(program, exeName, buildTimestamp);
          BuildLink(program);
          BuildButton();
          DescribeForScreenReaders();
      })
{
    setWindowTitle(QStringLiteral("About"));
    setFont(DesignFont(QStringLiteral("MS Sans Serif")));
    setFixedSize(298, 213);
}

void TfrmAbout::setVisible(bool visible)
{
    if (visible)
        contents.Build();
    QDialog::setVisible(visible);
}

void TfrmAbout::DescribeForScreenReaders()
{
    // What a screen reader reads as the box opens: the whole text in reading
    // order, with each value beside its caption (Orca reads no loose label
    // of fewer than three words).
    setAccessibleDescription(QStringList{ProductName->text(), Version->text() + u' ' + lblVersion->text(),
                                         lblBuilt->text() + u' ' + lblBuildTimestamp->text(), Copyright->text(),
                                         Comments->text(),
                                         lblInfo1->text() + u' ' + lblInfo2->text() + u' ' + lblInfo3->text()}
                                 .join(u'\n'));
    // Each label then labels the box, so that no screen reader reads them
    // again, one by one and out of order, as loose text of the dialog.
    for (QLabel *label : Panel1->findChildren<QLabel *>())
        if (label != lblInfo2)
            label->setBuddy(this);
}

// Sizes the label to its text at once, so that callers can place the next label from its geometry.
QLabel *TfrmAbout::AddLabel(int left, int top, const QString &text)
{
    auto *label = new QLabel(text, Panel1);
    label->move(left, top);
    label->adjustSize();
    return label;
}

void TfrmAbout::BuildPanel(const ProgramIdentity &program, const FilePath &exeName, const QString &buildTimestamp)
{
    Panel1 = new QFrame(this);
    Panel1->setGeometry(8, 8, 281, 161);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);

    ProgramIcon = new ProgramPicture(Panel1);
    ProgramIcon->setGeometry(8, 8, 65, 57);
    ProgramIcon->setAccessibleName(QString::fromStdString(program.name) + QStringLiteral(" picture"));

    ProductName = AddLabel(88, 8, AppTitle());
    QFont bold = ProductName->font();
    bold.setBold(true);
    ProductName->setFont(bold);
    // Bold text is wider than the plain text AddLabel measured, so without this the title could be
    // cut off.
    ProductName->adjustSize();
    Version = AddLabel(88, 27, QStringLiteral("Version"));
    lblVersion = AddLabel(146, 27, GetFileVersionString(exeName));
    lblBuilt = AddLabel(88, 46, QStringLiteral("Built"));
    lblBuildTimestamp = AddLabel(146, 46, buildTimestamp);
    Copyright =
        AddLabel(8, 80, QStringLiteral("Copyright \u00A9 the %1 developers").arg(QString::fromStdString(program.name)));
    Comments = AddLabel(8, 104, QStringLiteral("Try out zlib compression by hand."));
    Comments->setWordWrap(true);
    // Starting at 8 in a panel 281 wide, 265 leaves the same margin of 8 on the right.
    Comments->setFixedWidth(265);
}

void TfrmAbout::BuildLink(const ProgramIdentity &program)
{
    lblInfo1 = AddLabel(8, 136, QStringLiteral("Visit"));
    // right() is the label's last pixel column, so adding 4 leaves a gap of 3 pixels.
    lblInfo2 = AddLabel(lblInfo1->geometry().right() + 4, 136, QString::fromStdString(program.makerUrl));
    // The palette's link colour: blue on the default palette, readable on a dark one.
    lblInfo2->setForegroundRole(QPalette::Link);
    QFont underlined = lblInfo2->font();
    underlined.setUnderline(true);
    lblInfo2->setFont(underlined);
    lblInfo2->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so its events are caught in eventFilter.
    lblInfo2->installEventFilter(this);
    // Reached with Tab and opened with Enter or Space as well; a link to
    // screen readers.
    lblInfo2->setFocusPolicy(Qt::TabFocus);
    SetAccessibleRole(lblInfo2, QAccessible::Link);
    lblInfo2->setAccessibleName(lblInfo2->text());
    lblInfo3 = AddLabel(lblInfo2->geometry().right() + 4, 136, QStringLiteral("for updates and documentation."));
    // A long address pushes the rest of the sentence onto a line of its own.
    if (lblInfo3->geometry().right() > Panel1->width() - 8) {
        // The limit is 281 - 8 = 273. Past it, the first two labels move up from 136 to 126 and
        // the third starts a new line at the left margin.
        for (QLabel *l : {lblInfo1, lblInfo2})
            l->move(l->x(), 126);
        lblInfo3->move(8, 142);
    }
}

void TfrmAbout::BuildButton()
{
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(111, 180, 75, 25);
    OKButton->setDefault(true);
    OKButton->setFocus();
    // The link was created before the button and would otherwise come first in the Tab order.
    setTabOrder(OKButton, lblInfo2);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmAbout::showEvent(QShowEvent *event)
{
    PlaceOnShow(this);
    QDialog::showEvent(event);
}

bool TfrmAbout::eventFilter(QObject *watched, QEvent *event)
{
    // The event type is tested first, which makes the cast to QMouseEvent valid.
    const bool click =
        event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    // Stays 0 for other events, which equals none of the keys compared below.
    const int key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event)->key() : 0;
    if (watched == lblInfo2 && (click || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        RunHandler([this] { lblInfo2Click(); });
        // Consumed here, so that Enter on the link does not travel on to the dialog and press the
        // default OK button.
        return true;
    }
    if (watched == lblInfo2 && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // With the focus the address is shown highlighted, in the same place.
        const bool focused = event->type() == QEvent::FocusIn;
        // The background colour shows only while auto-fill is on, so the three settings change
        // together and focus-out restores the link's look.
        lblInfo2->setBackgroundRole(focused ? QPalette::Highlight : QPalette::Window);
        lblInfo2->setForegroundRole(focused ? QPalette::HighlightedText : QPalette::Link);
        lblInfo2->setAutoFillBackground(focused);
    }
    // Focus events come through here too, so the label still does its own focus handling.
    return QDialog::eventFilter(watched, event);
}

// The label's own text is parsed as the URL, so the address shown is the address opened.
void TfrmAbout::lblInfo2Click()
{
    // Handed to the desktop's URL handler, never to a shell.
    QDesktopServices::openUrl(QUrl(lblInfo2->text()));
}

} // namespace korvane
