#include "LogUnit.h"

TfrmLog *frmLog = nullptr;

TfrmLog::TfrmLog(QWidget *parent) : QWidget(parent)
{
    frmLog = this;
    setWindowTitle(QStringLiteral("Korvane Log"));
}

TfrmLog::~TfrmLog()
{
    if (frmLog == this)
        frmLog = nullptr;
}
