// SPDX-License-Identifier: MIT

#pragma once

// The log window: a read-only view of the logger's lines. Lines arrive on any
// thread through OnLogMessage, which only queues them under the lock; a timer
// on the GUI thread moves the queue into the view every 500 ms while the
// window is visible. One capacity bounds both the queue and the view.

#include "widgets/BuiltWhenShown.h"
#include "widgets/FormInstance.h"
#include "log/Mutex.h"

#include <QWidget>

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

class QAction;
class QCheckBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTextCursor;
class QTimer;

namespace korvane {

class TfrmLog;

extern TfrmLog *frmLog;

class TfrmLog : public QWidget
{
    Q_OBJECT

public:
    // A line's colour: 0x00BBGGRR, or a system colour flagged in the top byte.
    using TColor = std::uint32_t;
    // The colour of every line from the logger: the view's own text colour.
    static constexpr TColor clWindowText = 0xFF000008;

    struct LogEntry
    {
        TColor color;
        std::string text; // the line as delivered (UTF-8), with its line feed
    };

    // Its contents are made as it is first shown.
    explicit TfrmLog(QWidget *parent = nullptr);
    void setVisible(bool visible) override;

    // The logger's sink: queues a copy of line. Safe on any thread.
    void OnLogMessage(const char *line);

    // Most lines kept pending and in the view. Set on the GUI thread, read
    // under the lock on any thread.
    std::atomic<std::uint32_t> maxUiLogLines{1000};

    QPlainTextEdit *redMain = nullptr; // the view of the lines
    QWidget *pnlBottom = nullptr;      // holds Clear and Auto Scroll
    QPushButton *btnClear = nullptr;
    QCheckBox *chbAutoScroll = nullptr;
    QTimer *tmrUpdate = nullptr;
    QMenu *pmenuRichEdit = nullptr; // the view's context menu, with miCopy
    QAction *miCopy = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void tmrUpdateTimer();
    void btnClearClick();
    void miCopyClick();

private:
    void BuildContents();
    void BuildView();
    void BuildBottomPanel();
    void ConnectHandlers();
    void FormResize();
    // Queues one entry, dropping the oldest past the capacity. The caller
    // holds mutex.
    void AddEntry(TColor color, std::string text);
    int LineCount() const;
    // The timer's steps, with mutex held: the queued entries into the view,
    // the view cut to the capacity, and the selection and scroll kept.
    void AppendEntries(QTextCursor &cursor);
    void TrimToCapacity(QTextCursor &cursor);
    void RestoreView(int selStart, int selLength, int firstVisibleLine);

    BuiltWhenShown contents{[this] { BuildContents(); }};
    const FormInstance<TfrmLog> instance{frmLog, this};
    Mutex mutex;
    std::deque<LogEntry> entries; // guarded by mutex; oldest first
};

} // namespace korvane
