// SPDX-License-Identifier: MIT

#include "widgets/MessageBoxes.h"

#include "widgets/Placement.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>

namespace korvane {

namespace {

QString appTitle;

int MinimumWidthForTitle(const QFontMetrics &font, const QString &title)
{
    // The title in a bold face, and six lines' height for the window's icon,
    // its close button and the margins between them.
    return font.horizontalAdvance(title) * 6 / 5 + 6 * font.height();
}

void ShowCentredBox(QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, AppTitle(), text, QMessageBox::Ok);
    // Wide enough for the window manager to show the title whole, with the
    // icon and buttons of the title bar beside it, as Windows widens a box
    // to its caption.
    // The box sizes itself to its layout, so the room is a row of it.
    const QFontMetrics title(QFontDatabase::systemFont(QFontDatabase::TitleFont));
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(MinimumWidthForTitle(title, AppTitle()), 0), grid->rowCount(), 0, 1,
                      grid->columnCount());
    box.adjustSize();
    // Fixed before it shows, as the other fixed dialogs are: the window
    // manager is told so from the first map (QMessageBox fixes its size
    // only as it shows).
    box.setFixedSize(box.size());
    PlaceOnShow(&box);
    box.exec();
}

} // namespace

void SetAppTitle(const QString &title)
{
    appTitle = title;
}

QString AppTitle()
{
    return appTitle;
}

void ShowMessage(const QString &text)
{
    ShowCentredBox(QMessageBox::NoIcon, text);
}

void ShowException(std::exception_ptr error)
{
    QString message;
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        // Anything else is reported as an Exception without a message.
    }
    ShowCentredBox(QMessageBox::Critical, message);
}

} // namespace korvane
