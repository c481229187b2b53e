// SPDX-License-Identifier: MIT

#pragma once

// The settings dialog: edits a working copy of the main window's settings
// record. Apply copies the copy back; Cancel and the close box drop it.

#include "widgets/BuiltWhenShown.h"
#include "widgets/FormInstance.h"
#include "settings/Settings.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace korvane {

class TfrmSettings;

extern TfrmSettings *frmSettings;

class TfrmSettings : public QDialog
{
    Q_OBJECT

public:
    // Its contents are made as it is first shown.
    explicit TfrmSettings(QWidget *parent = nullptr);
    void setVisible(bool visible) override;

    // The record being edited, lent by the main window before each opening.
    Settings *appSettings = nullptr;
    // The working copy that the controls edit.
    Settings tmpSettings{};

    QWidget *pnlBottom = nullptr; // holds Apply and Cancel
    QPushButton *btnApply = nullptr;
    QPushButton *btnCancel = nullptr;
    QTabWidget *pcGeneral = nullptr; // the two pages
    QWidget *TabSheet1 = nullptr;    // the "General" page
    QCheckBox *chbAlwaysOnTop = nullptr;
    QWidget *pcLogging = nullptr; // the "Logging" page
    QCheckBox *chbLogToFile = nullptr;
    QLabel *lblUiCapacity = nullptr; // names cmbMaxUiLogLines
    QComboBox *cmbMaxUiLogLines = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private slots:
    void chbAlwaysOnTopClick(); // the handler of both check boxes
    void cmbMaxUiLogLinesChange();
    void btnApplyClick();
    void btnCancelClick();

private:
    void BuildContents();
    void BuildGeneralPage();
    void BuildLoggingPage();
    void BuildButtons();
    void ConnectHandlers();
    void FormShow();

    BuiltWhenShown contents{[this] { BuildContents(); }};
    const FormInstance<TfrmSettings> instance{frmSettings, this};
    QWidget *firstControl = nullptr; // takes the focus when the dialog becomes active
};

} // namespace korvane
