#pragma once

// Dialogs of a fixed size that can be neither minimised nor maximised.

class QWidget;

// A fixed dialog (Settings, About) offers no minimise, maximise or resize
// through its hints; where the window manager offers minimise all the same
// (openbox does for every dialog), the dialog comes back at once: a modal
// dialog out of sight would leave its owner blocked with nothing to close.
void KeepFixedDialog(QWidget *dialog);
