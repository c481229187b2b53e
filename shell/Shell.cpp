#include "Shell.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRect>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

QPointer<QWidget> ownerWindow;
QString appTitle;

constexpr char ShownBeforeProperty[] = "korvaneShownBefore";

constexpr char AccessibleRoleProperty[] = "korvaneAccessibleRole";

QAccessibleInterface *AccessibleWithRole(const QString &, QObject *object)
{
    const QVariant role = object ? object->property(AccessibleRoleProperty) : QVariant();
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || !role.isValid())
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Role(role.toInt()));
}

class AltLetterFilter : public QObject
{
protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Ctrl+Alt is AltGr on some keyboards, which does type.
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        if (!(modifiers & Qt::AltModifier) || (modifiers & Qt::ControlModifier) || key->text().isEmpty())
            return false;
        event->ignore();
        return true;
    }
};

class MinimiseRefuser : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::WindowStateChange && window->isMinimized()) {
            QTimer::singleShot(0, window, [window] {
                window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                window->activateWindow();
            });
        }
        return false;
    }
};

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

QFont DesignFont(const QString &family)
{
    QFont font(family);
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QPoint KeptInside(const QRect &frame, const QRect &area)
{
    return QPoint(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())),
                  std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
}

// The frame that the window manager gives window, or, before it has framed
// the window, the one it will give: as wide around it as the owner's.
QRect ExpectedFrame(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    if (frame != client || !ownerWindow || ownerWindow == window)
        return frame;
    const QRect ownerFrame = ownerWindow->frameGeometry();
    const QRect ownerClient = ownerWindow->geometry();
    return client.adjusted(ownerFrame.left() - ownerClient.left(), ownerFrame.top() - ownerClient.top(),
                           ownerFrame.right() - ownerClient.right(), ownerFrame.bottom() - ownerClient.bottom());
}

void PlaceOnShow(QWidget *window)
{
    KeepAboveOwner(window);
    const bool shownBefore = window->property(ShownBeforeProperty).toBool();
    const QScreen *screen = shownBefore ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame = ExpectedFrame(window);
    // A window that may be resized is made small enough to fit (the log
    // window at a large scale factor); a fixed one keeps its size.
    if (window->minimumSize() != window->maximumSize()) {
        const QSize border = frame.size() - window->size();
        const QSize fitting = window->size().boundedTo(area.size() - border).expandedTo(window->minimumSize());
        if (fitting != window->size()) {
            window->resize(fitting);
            frame.setSize(fitting + border);
        }
    }
    if (!shownBefore)
        frame.moveCenter(area.center());
    window->setProperty(ShownBeforeProperty, true);
    // Where it was left, or centred, the window stays inside the available
    // area (which may be smaller than the window: its top-left corner, and so
    // its title bar, shows).
    frame.moveTopLeft(KeptInside(frame, area));
    // Before the window manager has framed the window, a move places its
    // client area; afterwards, its frame.
    const bool framed = window->frameGeometry() != window->geometry();
    const QPoint now = framed ? window->frameGeometry().topLeft() : window->geometry().topLeft();
    const QPoint place = framed ? frame.topLeft() : frame.topLeft() + (now - ExpectedFrame(window).topLeft());
    if (place != now)
        window->move(place);
}

void SetAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    static const bool installed = (QAccessible::installFactory(AccessibleWithRole), true);
    (void)installed;
    widget->setProperty(AccessibleRoleProperty, int(role));
    // Qt may have made the widget's interface already (a label's text does):
    // the next query makes it anew, with the role.
    if (const QAccessible::Id id = QAccessible::uniqueId(QAccessible::queryAccessibleInterface(widget));
        QAccessible::accessibleInterface(id) && QAccessible::accessibleInterface(id)->role() != role)
        QAccessible::deleteAccessibleInterface(id);
}

void SetOwnerWindow(QWidget *owner)
{
    ownerWindow = owner;
}

void KeepAboveOwner(QWidget *window)
{
    if (!ownerWindow || ownerWindow == window || !ownerWindow->windowHandle())
        return;
    // X11 marks only dialog-like windows as transient. A plain window keeps
    // its own task bar entry and minimise button, and shares the owner's
    // stay-on-top state instead, as owned windows do elsewhere.
    if (window->windowType() == Qt::Window) {
        SetStaysOnTop(window, ownerWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        return;
    }
    // A transient parent rather than a parent widget: the box keeps its own
    // font and placement, and nobody but its creator owns it.
    window->winId();
    if (QWindow *handle = window->windowHandle())
        handle->setTransientParent(ownerWindow->windowHandle());
}

void KeepFixedDialog(QWidget *dialog)
{
    auto *refuser = new MinimiseRefuser;
    refuser->setParent(dialog);
    dialog->installEventFilter(refuser);
}

void IgnoreAltLetters(QWidget *edit)
{
    // The edit owns its filter.
    auto *filter = new AltLetterFilter;
    filter->setParent(edit);
    edit->installEventFilter(filter);
}

bool PlatformKnowsWindowPlaces()
{
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void SetStaysOnTop(QWidget *window, bool onTop)
{
    const Qt::WindowFlags flags = window->windowFlags().setFlag(Qt::WindowStaysOnTopHint, onTop);
    if (flags == window->windowFlags())
        return;
    if (QWindow *handle = window->windowHandle(); handle && window->isVisible()) {
        // setWindowFlags() would hide the visible window and show it again;
        // the native window takes the new flag in place.
        window->overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        window->setWindowFlags(flags);
    }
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
