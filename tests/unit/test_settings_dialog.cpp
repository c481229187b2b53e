// SPDX-License-Identifier: MIT

#include "log/LogUnit.h"
#include "settings/FormSettings.h"
#include "app/FormMain.h"
#include "tests/unit/ModalBoxes.h"
#include "tests/unit/QtPrinters.h"
#include "tests/unit/TemporaryProgram.h"
#include "tests/unit/TempFiles.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace korvane {

namespace {

// The whole window set of an executable in a temporary folder, with the
// main window shown.
class SettingsDialog : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        WriteAll(IniPath(), "[Logging]\nMaxUiLogLines=150\n");
        windows.Create();
        frmMain->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frmMain));
    }

    QString IniPath() const { return dir.filePath(QStringLiteral("korvane.ini")); }
    QString LogPath() const { return dir.filePath(QStringLiteral("korvane.log")); }

    // Opens the dialog through the menu command and lets interact use it.
    void Open(const std::function<void(TfrmSettings *)> &interact)
    {
        WithModal([] { frmMain->actShowSettings->trigger(); },
                  [&interact](QWidget *modal) {
                      ASSERT_EQ(modal, frmSettings);
                      interact(frmSettings);
                      if (frmSettings->isVisible()) {
                          ADD_FAILURE() << "the dialog stayed open";
                          frmSettings->close();
                      }
                  });
    }

    // A click on the box itself, not on the empty end of its row.
    static void Toggle(QCheckBox *box)
    {
        const bool before = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        EXPECT_NE(box->isChecked(), before) << box->text().toStdString();
    }

    static void Pick(QComboBox *list, const QString &text)
    {
        // As the user does it: a pick that fires activated.
        list->setFocus();
        list->setCurrentIndex(list->findText(text) - 1);
        QTest::keyClick(list, Qt::Key_Down);
        ASSERT_EQ(list->currentText(), text);
    }

    QTemporaryDir dir;
    ApplicationWindows windows{ThisProgram, ExecutableIn(dir), TestBuildTimestamp};
};

} // namespace

TEST_F(SettingsDialog, ListShowsTheFirstCapacityAtLeastAsLarge)
{
    const std::pair<std::uint32_t, const char *> cases[] = {
        // A capacity above the list's after one at its start: the list is
        // not left where the last opening had it.
        {1000, "1000"}, {150, "200"}, {10000, "10000"}, {0, "100"}, {20000, "10000"}, {4294967295u, "10000"}};
    for (const auto &[capacity, shown] : cases) {
        frmMain->appSettings.MaxUiLogLines = capacity;
        Open([shown = shown](TfrmSettings *dialog) {
            EXPECT_EQ(dialog->cmbMaxUiLogLines->currentText(), shown);
            QTest::mouseClick(dialog->btnApply, Qt::LeftButton);
        });
        EXPECT_EQ(frmMain->appSettings.MaxUiLogLines, capacity) << "Apply without a pick keeps the capacity";
        EXPECT_EQ(frmLog->maxUiLogLines, capacity);
    }
}

TEST_F(SettingsDialog, CancelAndTheCloseBoxChangeNothing)
{
    const Settings before = frmMain->appSettings;
    frmLog->maxUiLogLines = 7; // applied again from the record after each closing
    Open([](TfrmSettings *dialog) {
        Toggle(dialog->chbLogToFile);
        Pick(dialog->cmbMaxUiLogLines, QStringLiteral("5000"));
        dialog->pcGeneral->setCurrentWidget(dialog->TabSheet1);
        Toggle(dialog->chbAlwaysOnTop);
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    });
    Open([](TfrmSettings *dialog) {
        Toggle(dialog->chbAlwaysOnTop);
        QTest::keyClick(dialog, Qt::Key_Escape); // not the cancel button: stays open
        EXPECT_TRUE(dialog->isVisible());
        QCloseEvent closeBox;
        QApplication::sendEvent(dialog, &closeBox);
        dialog->hide();
    });
    EXPECT_EQ(std::memcmp(&before, &frmMain->appSettings, sizeof before), 0);
    EXPECT_FALSE(QFile::exists(LogPath()));
    EXPECT_FALSE(frmMain->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(frmLog->maxUiLogLines, 150u);
    EXPECT_EQ(ReadAll(IniPath()), "[Logging]\nMaxUiLogLines=150\n");
}

TEST_F(SettingsDialog, ApplyTakesEffectAtOnceAndReachesTheIniAtClose)
{
    Open([](TfrmSettings *dialog) {
        EXPECT_EQ(dialog->pcGeneral->currentWidget(), dialog->pcLogging) << "first opening";
        EXPECT_FALSE(dialog->chbLogToFile->isChecked());
        Toggle(dialog->chbLogToFile);
        Pick(dialog->cmbMaxUiLogLines, QStringLiteral("500"));
        dialog->pcGeneral->setCurrentWidget(dialog->TabSheet1);
        Toggle(dialog->chbAlwaysOnTop);
        QTest::mouseClick(dialog->btnApply, Qt::LeftButton);
    });
    EXPECT_TRUE(frmMain->appSettings.LogToFile);
    EXPECT_TRUE(frmMain->appSettings.AlwaysOnTop);
    EXPECT_EQ(frmMain->appSettings.MaxUiLogLines, 500u);
    EXPECT_EQ(frmLog->maxUiLogLines, 500u);
    EXPECT_TRUE(frmMain->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(frmMain->isVisible());
    // The log file starts at once, and applying wrote no start line.
    EXPECT_TRUE(QFile::exists(LogPath()));
    EXPECT_EQ(ReadAll(LogPath()), "");
    EXPECT_EQ(ReadAll(IniPath()), "[Logging]\nMaxUiLogLines=150\n");

    Open([](TfrmSettings *dialog) {
        EXPECT_EQ(dialog->pcGeneral->currentWidget(), dialog->TabSheet1) << "the tab last shown";
        EXPECT_TRUE(dialog->chbAlwaysOnTop->isChecked());
        EXPECT_TRUE(dialog->chbLogToFile->isChecked());
        EXPECT_EQ(dialog->cmbMaxUiLogLines->currentText(), "500");
        Toggle(dialog->chbAlwaysOnTop);
        QTest::mouseClick(dialog->btnApply, Qt::LeftButton);
    });
    EXPECT_FALSE(frmMain->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(frmMain->isVisible());
    EXPECT_EQ(ReadAll(LogPath()), "") << "the main window was shown again";

    frmMain->close();
    const QByteArray ini = ReadAll(IniPath());
    EXPECT_TRUE(ini.contains("\nLogToFile=1\n")) << ini.constData();
    EXPECT_TRUE(ini.contains("\nMaxUiLogLines=500\n")) << ini.constData();
    EXPECT_TRUE(ini.contains("\nAlwaysOnTop=0\n")) << ini.constData();
}

TEST_F(SettingsDialog, AnOpenLogWindowStaysOnTopWithTheMainWindow)
{
    frmMain->actShowLog->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frmLog));
    for (const bool onTop : {true, false}) {
        Open([](TfrmSettings *dialog) {
            dialog->pcGeneral->setCurrentWidget(dialog->TabSheet1);
            Toggle(dialog->chbAlwaysOnTop);
            QTest::mouseClick(dialog->btnApply, Qt::LeftButton);
        });
        EXPECT_EQ(frmLog->windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
        EXPECT_TRUE(frmLog->isVisible());
    }
}

// Every control at its designed place on its page; the label takes its
// text's width.
TEST_F(SettingsDialog, EveryControlIsAtItsDesignedPlace)
{
    Open([](TfrmSettings *dialog) {
        struct Place
        {
            QWidget *control;
            QRect designed;
        } const places[] = {
            {dialog->pcGeneral, {0, 0, 341, 214}},   {dialog->chbAlwaysOnTop, {3, 3, 325, 17}},
            {dialog->chbLogToFile, {5, 3, 325, 17}}, {dialog->pnlBottom, {0, 214, 341, 37}},
            {dialog->btnApply, {177, 6, 75, 25}},    {dialog->btnCancel, {258, 6, 75, 25}},
        };
        for (const Place &p : places)
            EXPECT_EQ(p.control->geometry(), p.designed) << p.control->metaObject()->className();
        EXPECT_EQ(dialog->lblUiCapacity->pos(), QPoint(5, 26));
        EXPECT_EQ(dialog->cmbMaxUiLogLines->y(), 23);
        EXPECT_EQ(dialog->cmbMaxUiLogLines->height(), 21);
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    });
}

TEST_F(SettingsDialog, TheCapacityListLeavesItsLabelAndStaysInTheDialog)
{
    Open([](TfrmSettings *dialog) {
        dialog->pcGeneral->setCurrentWidget(dialog->pcLogging);
        const QRect label = dialog->lblUiCapacity->geometry(), list = dialog->cmbMaxUiLogLines->geometry();
        EXPECT_FALSE(label.intersects(list));
        EXPECT_EQ(label.width(), dialog->lblUiCapacity->sizeHint().width()) << "the label is cut";
        const int right = dialog->cmbMaxUiLogLines->mapTo(dialog, QPoint(list.width(), 0)).x();
        EXPECT_LE(right, dialog->width()) << "the list runs past the dialog";
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    });
}

TEST_F(SettingsDialog, AsksForACloseButtonAndNoOtherOne)
{
    EXPECT_TRUE(frmSettings->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(frmSettings->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

TEST_F(SettingsDialog, ScreenReadersHearTheCapacityListByItsLabel)
{
    // On Linux Qt names a list by its value and gives its label as the
    // relation "labelled by", which the label's buddy sets.
    Open([](TfrmSettings *dialog) {
        const auto labels =
            QAccessible::queryAccessibleInterface(dialog->cmbMaxUiLogLines)->relations(QAccessible::Label);
        ASSERT_EQ(labels.size(), 1);
        EXPECT_EQ(labels[0].first->object(), dialog->lblUiCapacity);
        dialog->close();
    });
}

TEST_F(SettingsDialog, OpensWithTheFocusOnItsFirstControlForTheKeyboard)
{
    Open([](TfrmSettings *dialog) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        EXPECT_EQ(QApplication::focusWidget(), dialog->cmbMaxUiLogLines);
        EXPECT_TRUE(dialog->testAttribute(Qt::WA_KeyboardFocusChange)) << "the focus does not show";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(dialog->cmbMaxUiLogLines->currentText(), "500");
        dialog->pcGeneral->setCurrentWidget(dialog->TabSheet1);
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    });
    // Opened again on the other page: its one control.
    Open([](TfrmSettings *dialog) {
        EXPECT_EQ(QApplication::focusWidget(), dialog->chbAlwaysOnTop);
        dialog->pcGeneral->setCurrentWidget(dialog->pcLogging);
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    });
}

TEST_F(SettingsDialog, ReopeningAfterCancelShowsTheValuesFromBefore)
{
    Open([](TfrmSettings *dialog) {
        Pick(dialog->cmbMaxUiLogLines, QStringLiteral("2000"));
        dialog->pcGeneral->setCurrentWidget(dialog->TabSheet1);
        Toggle(dialog->chbAlwaysOnTop);
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    });
    Open([](TfrmSettings *dialog) {
        EXPECT_FALSE(dialog->chbAlwaysOnTop->isChecked());
        EXPECT_EQ(dialog->cmbMaxUiLogLines->currentText(), "200");
        EXPECT_EQ(dialog->tmpSettings.MaxUiLogLines, 150u);
        dialog->pcGeneral->setCurrentWidget(dialog->pcLogging);
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    });
}

} // namespace korvane
