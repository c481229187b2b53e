#include "widgets/MessageBoxes.h"

#include "widgets/Placement.h"

#include <QMessageBox>

namespace {

QString appTitle;

void ShowCentredBox(QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, AppTitle(), text, QMessageBox::Ok);
    box.adjustSize();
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
