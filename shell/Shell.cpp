#include "Shell.h"

#include "AppTitle.h"
#include "NativePath.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

QPointer<QWidget> ownerWindow;

void ShowCentredBox(QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, AppTitle(), text, QMessageBox::Ok);
    KeepAboveOwner(&box);
    box.adjustSize();
    bool shownBefore = false;
    CentreOnFirstShow(&box, shownBefore);
    box.exec();
}

} // namespace

QString AppTitle()
{
    return AppTitle(ExecutablePath());
}

QString AppTitle(const QString &exePath)
{
    // The rule works on the name's bytes; what is not UTF-8 shows as U+FFFD.
    return QString::fromStdString(ApplicationTitle(EncodePath(exePath).toStdString()));
}

void CentreOnFirstShow(QWidget *window, bool &shownBefore)
{
    if (shownBefore)
        return;
    shownBefore = true;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
}

void SetOwnerWindow(QWidget *owner)
{
    ownerWindow = owner;
}

void KeepAboveOwner(QWidget *window)
{
    // A transient parent rather than a parent widget: the box keeps its own
    // font and placement, and nobody but its creator owns it.
    if (!ownerWindow || ownerWindow == window || !ownerWindow->windowHandle())
        return;
    window->winId();
    if (QWindow *handle = window->windowHandle())
        handle->setTransientParent(ownerWindow->windowHandle());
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
