#include "widgets/HandlerGuard.h"
#include "tests/ModalBoxes.h"

#include <gtest/gtest.h>

#include <QMessageBox>

TEST(HandlerGuard, EscapedExceptionsAreReportedAndTheProgramGoesOn)
{
    SetAppTitle(QStringLiteral("Demotool"));
    auto boxes = CloseMessageBoxes([] { RunHandler([] { throw Exception("Disk on fire"); }); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Disk on fire");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_EQ(boxes[0].title, "Demotool");

    boxes = CloseMessageBoxes([] { RunHandler([] { throw 42; }); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
}
