#pragma once

// The program's main function: it builds the process-wide objects, opens a
// project named on the command line, shows the main window, runs the event
// loop and tears everything down. 0 after a normal exit, 1 when an
// exception ended the loop. The windowing system and the message boxes are
// the caller's to start.
int AppMain(int argc, char** argv);

// Serves F1 and help mode from the program's own help file: a window's or
// menu item's help context is the string of its topic's keyword; a help
// file that cannot be read shows message 369.
void InstallProgramHelp();
