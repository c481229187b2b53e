/*
 * Shows message boxes centred on the primary screen, and keeps exceptions from escaping a handler:
 * RunHandler catches, ShowException turns the exception into text, and ShowCentredBox blocks until
 * the user closes the box.
 */
#include "Shell.h"

#include "AppTitle.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>

namespace {

void ShowCentredBox(QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, AppTitle(), text, QMessageBox::Ok);
    // Sized first, since the centring below works from the frame's size.
    box.adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = box.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        box.move(frame.topLeft());
    }
    box.exec();
}

} // namespace

QString AppTitle()
{
    return QString::fromStdString(
        ApplicationTitle(QCoreApplication::applicationFilePath().toStdString()));
}

void ShowMessage(const QString &text)
{
    ShowCentredBox(QMessageBox::NoIcon, text);
}

void ShowException(std::exception_ptr error)
{
    // Stays empty for a type other than Exception; the critical box appears all the same.
    QString message;
    try {
        // Rethrowing lets the catch clauses sort by type; error must not be null.
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        // Anything else is reported as an Exception without a message.
    }
    ShowCentredBox(QMessageBox::Critical, message);
}

void RunHandler(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (...) {
        ShowException(std::current_exception());
    }
}
