// SPDX-License-Identifier: MIT

#include "settings/FormSettings.h"

#include "widgets/DesignFont.h"
#include "widgets/HandlerGuard.h"
#include "widgets/Placement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <algorithm>

namespace korvane {

TfrmSettings *frmSettings = nullptr;

TfrmSettings::TfrmSettings(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Settings"));
    setFont(DesignFont(QStringLiteral("Tahoma")));
    setFixedSize(341, 251);
}

void TfrmSettings::setVisible(bool visible)
{
    if (visible)
        contents.Build();
    QDialog::setVisible(visible);
}

void TfrmSettings::BuildContents()
{
    pcGeneral = new QTabWidget(this);
    pcGeneral->setGeometry(0, 0, 341, 251 - 37);
    BuildGeneralPage();
    BuildLoggingPage();
    pcGeneral->setCurrentWidget(pcLogging);
    BuildButtons();
    ConnectHandlers();
}

void TfrmSettings::BuildGeneralPage()
{
    TabSheet1 = new QWidget;
    pcGeneral->addTab(TabSheet1, QStringLiteral("General"));
    chbAlwaysOnTop = new QCheckBox(QStringLiteral("Window always on top"), TabSheet1);
    chbAlwaysOnTop->setGeometry(3, 3, 325, 17);
}

void TfrmSettings::BuildLoggingPage()
{
    pcLogging = new QWidget;
    pcGeneral->addTab(pcLogging, QStringLiteral("Logging"));
    chbLogToFile = new QCheckBox(QStringLiteral("Log to file"), pcLogging);
    chbLogToFile->setGeometry(5, 3, 325, 17);
    lblUiCapacity = new QLabel(QStringLiteral("Visible (buffered) log lines in log window:"), pcLogging);
    lblUiCapacity->setGeometry(5, 26, 194, 13);
    lblUiCapacity->adjustSize();
    cmbMaxUiLogLines = new QComboBox(pcLogging);
    // Where the label's font runs wider than designed, the list moves right
    // and narrows so that the label stays readable.
    const int listLeft = std::max(216, lblUiCapacity->geometry().right() + 8);
    cmbMaxUiLogLines->setGeometry(listLeft, 23, std::min(111, 341 - 10 - listLeft), 21);
    // Screen readers take the label for the list through this relation, and
    // as the list's name.
    lblUiCapacity->setBuddy(cmbMaxUiLogLines);
    cmbMaxUiLogLines->addItems({QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("500"),
                                QStringLiteral("1000"), QStringLiteral("2000"), QStringLiteral("5000"),
                                QStringLiteral("10000")});
    setTabOrder(cmbMaxUiLogLines, chbLogToFile);
}

void TfrmSettings::BuildButtons()
{
    pnlBottom = new QWidget(this);
    pnlBottom->setGeometry(0, 251 - 37, 341, 37);
    btnApply = new QPushButton(QStringLiteral("Apply"), pnlBottom);
    btnApply->setGeometry(177, 6, 75, 25);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), pnlBottom);
    btnCancel->setGeometry(258, 6, 75, 25);
    // Neither button answers Enter.
    for (QPushButton *button : {btnApply, btnCancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    setTabOrder(btnApply, btnCancel);
}

void TfrmSettings::ConnectHandlers()
{
    // Clicks and picks only: filling the controls in FormShow is no user's choice.
    connect(chbAlwaysOnTop, &QCheckBox::clicked, this, Handler(this, &TfrmSettings::chbAlwaysOnTopClick));
    connect(chbLogToFile, &QCheckBox::clicked, this, Handler(this, &TfrmSettings::chbAlwaysOnTopClick));
    connect(cmbMaxUiLogLines, &QComboBox::activated, this, Handler(this, &TfrmSettings::cmbMaxUiLogLinesChange));
    connect(btnApply, &QPushButton::clicked, this, Handler(this, &TfrmSettings::btnApplyClick));
    connect(btnCancel, &QPushButton::clicked, this, Handler(this, &TfrmSettings::btnCancelClick));
}

void TfrmSettings::showEvent(QShowEvent *event)
{
    PlaceOnShow(this);
    QDialog::showEvent(event);
    if (!event->spontaneous())
        RunHandler([this] { FormShow(); });
}

void TfrmSettings::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Activation itself hides the focus frame; it shows as after a Tab.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && firstControl) {
        setAttribute(Qt::WA_KeyboardFocusChange);
        firstControl->setFocus(Qt::TabFocusReason);
        firstControl->update();
        firstControl = nullptr;
    }
}

void TfrmSettings::keyPressEvent(QKeyEvent *event)
{
    // No button is the dialog's cancel button: Esc does not close it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmSettings::FormShow()
{
    tmpSettings = *appSettings;
    chbAlwaysOnTop->setChecked(tmpSettings.AlwaysOnTop);
    chbLogToFile->setChecked(tmpSettings.LogToFile);

    // The first capacity at least as large as the record's; the largest for more.
    cmbMaxUiLogLines->setCurrentIndex(-1);
    for (int i = 0; i < cmbMaxUiLogLines->count(); ++i) {
        if (cmbMaxUiLogLines->itemText(i).toUInt() >= tmpSettings.MaxUiLogLines) {
            cmbMaxUiLogLines->setCurrentIndex(i);
            break;
        }
    }
    if (cmbMaxUiLogLines->currentIndex() < 0)
        cmbMaxUiLogLines->setCurrentIndex(cmbMaxUiLogLines->count() - 1);
    // The first control in tab order on the page shown takes the focus; it
    // is shown as after a Tab once the dialog is active.
    firstControl = pcGeneral->currentWidget() == pcLogging ? static_cast<QWidget *>(cmbMaxUiLogLines) : chbAlwaysOnTop;
    firstControl->setFocus();
}

void TfrmSettings::chbAlwaysOnTopClick()
{
    // Shared by both check boxes; "Log to file" is read when Apply is pressed.
    tmpSettings.AlwaysOnTop = chbAlwaysOnTop->isChecked();
}

void TfrmSettings::cmbMaxUiLogLinesChange()
{
    tmpSettings.MaxUiLogLines = cmbMaxUiLogLines->currentText().toUInt();
}

void TfrmSettings::btnApplyClick()
{
    tmpSettings.LogToFile = chbLogToFile->isChecked();
    *appSettings = tmpSettings;
    close();
}

void TfrmSettings::btnCancelClick()
{
    close();
}

} // namespace korvane
