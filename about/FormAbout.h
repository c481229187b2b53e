#pragma once

#include <QDialog>

class TfrmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAbout(const QString &exeName, QWidget *parent = nullptr);
    ~TfrmAbout() override;
};

extern TfrmAbout *frmAbout;
