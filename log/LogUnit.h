#pragma once

#include <QWidget>

class TfrmLog : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmLog(QWidget *parent = nullptr);
    ~TfrmLog() override;
};

extern TfrmLog *frmLog;
