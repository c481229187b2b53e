#include "FormSettings.h"

TfrmSettings *frmSettings = nullptr;

TfrmSettings::TfrmSettings(QWidget *parent) : QDialog(parent)
{
    frmSettings = this;
    setWindowTitle(QStringLiteral("Settings"));
}

TfrmSettings::~TfrmSettings()
{
    if (frmSettings == this)
        frmSettings = nullptr;
}
