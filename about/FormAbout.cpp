#include "FormAbout.h"

TfrmAbout *frmAbout = nullptr;

TfrmAbout::TfrmAbout(const QString &, QWidget *parent) : QDialog(parent)
{
    frmAbout = this;
    setWindowTitle(QStringLiteral("About"));
}

TfrmAbout::~TfrmAbout()
{
    if (frmAbout == this)
        frmAbout = nullptr;
}
