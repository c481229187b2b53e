// SPDX-License-Identifier: MIT

#pragma once

// The About box: product name, file version and build time of the running
// executable, and the maker's web address, which opens in the browser.

#include "base/ProgramIdentity.h"
#include "files/FilePath.h"
#include "widgets/BuiltWhenShown.h"
#include "widgets/FormInstance.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace korvane {

class TfrmAbout;

extern TfrmAbout *frmAbout;

class TfrmAbout : public QDialog
{
    Q_OBJECT

public:
    // program: whose maker and address it shows; exeName: full path of the
    // running executable, whose file version it shows; buildTimestamp: when
    // that executable was linked.
    // Its contents are made as it is first shown.
    TfrmAbout(const ProgramIdentity &program, const FilePath &exeName, const QString &buildTimestamp,
              QWidget *parent = nullptr);
    void setVisible(bool visible) override;

    QFrame *Panel1 = nullptr; // the bevelled panel that holds the picture and every label
    QLabel *ProgramIcon = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr; // "Version", before lblVersion
    QLabel *lblVersion = nullptr;
    QLabel *lblBuilt = nullptr; // "Built", before lblBuildTimestamp
    QLabel *lblBuildTimestamp = nullptr;
    QLabel *Copyright = nullptr;
    QLabel *Comments = nullptr;
    QLabel *lblInfo1 = nullptr; // "Visit"
    QLabel *lblInfo2 = nullptr; // the maker's address, a link
    QLabel *lblInfo3 = nullptr; // "for updates and documentation."
    QPushButton *OKButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void lblInfo2Click();

private:
    QLabel *AddLabel(int left, int top, const QString &text);
    void BuildPanel(const ProgramIdentity &program, const FilePath &exeName, const QString &buildTimestamp);
    void BuildLink(const ProgramIdentity &program);
    void BuildButton();
    void DescribeForScreenReaders();

    BuiltWhenShown contents;
    const FormInstance<TfrmAbout> instance{frmAbout, this};
};

} // namespace korvane
