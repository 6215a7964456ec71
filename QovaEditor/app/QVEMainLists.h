#pragma once

class QVEController;

/// Gives the controller the main window's real lists and contexts outline, tied to its main
/// window (the count above the lists, the outline's selection, the users menu). Called before
/// finishLaunching().
void installMainLists(QVEController &controller);
