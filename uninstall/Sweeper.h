#pragma once
// The uninstall run: removes what Setup installed, talking to the user through message boxes
// only.

// Runs the removal from top to bottom: the already-uninstalled test, the confirmation, the Tools
// menu entry, the client units, the registry keys and the program folder, then the done box.
// Needs a QApplication; never raises.
void RunSweeper();
