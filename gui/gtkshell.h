#pragma once

class QWindow;

// Tells GNOME's compositor that a shown Wayland window is a modal dialog, through GTK's own
// Wayland protocol (gtk_shell1), the one way a program has to say so there: mutter centres a
// window over its parent only when it is a dialog, and Qt 6.4 names the parent alone. Does
// nothing elsewhere, and on compositors without the protocol; returns whether it was told.
bool sayIsModalDialog(QWindow *window);
