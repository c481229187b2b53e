// SPDX-License-Identifier: MIT

#include "app/EndRequests.h"

#include <QGuiApplication>
#include <QMetaObject>
#include <QSessionManager>

#include <windows.h>

#include <cstdio>

namespace korvane {

namespace {

// The console handler runs on a thread of its own: it posts the end to relay,
// which lives on the event loop's thread and runs end there.
QObject *relay = nullptr;
std::function<void()> end;

// Ctrl+C, Ctrl+Break and a closed console, when started from one.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    if (!relay || (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT))
        return FALSE;
    const auto endInGuiThread = [] { end(); };
    QMetaObject::invokeMethod(relay, endInGuiThread, Qt::QueuedConnection);
    return TRUE;
}

} // namespace

EndRequests::EndRequests(std::function<void()> onEnd, QObject *parent) : QObject(parent), onEnd(std::move(onEnd))
{
    watcher = new QObject(this);
    relay = watcher;
    end = [this] { Received(); };
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    // A log-off or shut-down (WM_QUERYENDSESSION), as Qt hands it on; taskkill
    // without /F closes the main window itself.
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { Received(); });
}

EndRequests::~EndRequests()
{
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    relay = nullptr;
    end = nullptr;
}

void EndRequests::Received()
{
    if (onEnd)
        onEnd();
}

void UseStartingConsole()
{
    const auto unset = [](DWORD which) {
        const HANDLE stream = GetStdHandle(which);
        return stream == nullptr || stream == INVALID_HANDLE_VALUE || GetFileType(stream) == FILE_TYPE_UNKNOWN;
    };
    const bool output = unset(STD_OUTPUT_HANDLE);
    const bool errors = unset(STD_ERROR_HANDLE);
    if (!(output || errors) || !AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    // The text is UTF-8, as the manifest makes the process's code page.
    SetConsoleOutputCP(CP_UTF8);
    if (output)
        (void)std::freopen("CONOUT$", "w", stdout);
    if (errors)
        (void)std::freopen("CONOUT$", "w", stderr);
}

} // namespace korvane
