// SPDX-License-Identifier: MIT

#pragma once

// A one-line edit for texts of a million characters. QLineEdit lays out its
// whole line whenever the text changes, and keeps that layout: for a million
// characters, a fifth of a second and more, and 70 MB. This edit keeps the
// whole text, but lays out only a stretch of it around what it shows, which
// it moves as the view moves. Its keys, mouse, menu, undo, input methods and
// clipboard follow QLineEdit's, and so do the names of its functions and
// signals.

#include "widgets/LineEditText.h"

#include <QBasicTimer>
#include <QClipboard>
#include <QTextLayout>
#include <QWidget>

class QStyleOptionFrame;

namespace korvane {

class LongLineEdit : public QWidget
{
    Q_OBJECT

public:
    explicit LongLineEdit(const QString &text, QWidget *parent = nullptr);

    const QString &text() const { return model.Text(); }
    void setText(const QString &text);
    int maxLength() const { return model.MaxLength(); }
    void setMaxLength(int length);
    bool isReadOnly() const { return false; }
    QString placeholderText() const { return QString(); }

    int cursorPosition() const { return model.Cursor(); }
    void setCursorPosition(int position);
    bool hasSelectedText() const { return model.HasSelection(); }
    QString selectedText() const { return model.SelectedText(); }
    int selectionStart() const { return model.HasSelection() ? model.SelectionStart() : -1; }
    int selectionEnd() const { return model.HasSelection() ? model.SelectionEnd() : -1; }
    // As QLineEdit's: from start for length characters (backwards when
    // negative), with the caret at the far end.
    void setSelection(int start, int length);
    void home(bool mark);
    void end(bool mark);

    // Where the character at offset is drawn, in the edit's own
    // coordinates; empty when it lies outside the stretch laid out.
    QRect CharacterRect(int offset) const;
    // The caret position nearest to point, in the edit's coordinates.
    int PositionAt(QPoint point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

public slots:
    void clear() { setText(QString()); }
    void selectAll();
    void deselect();
    void insert(const QString &text);
    void del();
    void backspace();
    void cut();
    void copy() const;
    void paste();
    void undo();
    void redo();

signals:
    void textChanged(const QString &text);
    void textEdited(const QString &text);
    void cursorPositionChanged(int oldPosition, int newPosition);
    void selectionChanged();
    // Some of what was typed, pasted or dropped did not fit the bound.
    void inputRejected();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    // Runs operation on the model, then tells what changed: the signals, the
    // screen reader, the view. edited: the user made the change.
    template <typename Operation>
    void ApplyEdit(Operation operation, bool edited)
    {
        const EditState before = State();
        operation();
        TellEdit(before, edited);
    }
    struct EditState
    {
        unsigned revision;
        int cursor;
        int selectedFrom;
        int selectedTo;
    };
    EditState State() const;
    void TellEdit(const EditState &before, bool edited);
    void Paste(QClipboard::Mode mode);
    void InsertFromUser(const QString &inserted, bool typed);
    void CopySelectionForX11() const;
    bool HandleKey(QKeyEvent *event);
    void MoveByKey(bool forward, bool mark, QTextLayout::CursorMode mode);
    // Left or Right: the caret moves one character, or to the selection's end.
    void MoveOrCollapse(bool forward);
    // Removes the selection, or the text to the next or previous word's start.
    void DeleteWord(bool forward);

    // The stretch laid out, and the view's scroll within it.
    void InitPanel(QStyleOptionFrame *panel) const;
    QRect LineRect() const;
    void LayOut(int start) const;
    void EnsureStretch() const;
    QRect CaretRect() const;
    int Step(int position, bool forward, QTextLayout::CursorMode mode) const;
    void SelectWordAt(int position);

    void RestartBlinking();

    LineEditText model;
    mutable QTextLayout layout;
    mutable int stretchStart = 0; // the text's offset of the layout's first character
    mutable int stretchEnd = 0;
    mutable unsigned laidOutRevision = ~0u; // ~0u: nothing laid out
    mutable QString laidOutPreedit;
    mutable qreal scroll = 0; // of the line's left end, in pixels within the layout
    QString preedit;          // what an input method is composing at the caret
    QBasicTimer blink;
    QBasicTimer tripleClick; // a third click within this time selects all
    QPoint tripleClickAt;
    bool caretShown = true; // the blink's phase
};

} // namespace korvane
