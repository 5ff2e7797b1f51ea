#pragma once
// Joins the window families where one serves another's commands: the task
// forms behind the main window's openers, the update notice behind Help >
// Check for Upgrade. The composition root calls it, so no family reaches up
// into the one that uses it.
void WireWindowFamilies();
