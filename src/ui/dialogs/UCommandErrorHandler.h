#pragma once
// The interactive program's handler of failed commands, as the application
// object's handler does it: the message goes at error level to "Global"
// (exception.log while the program runs), the error report shows it, and the
// captured errors are cleared so a later run does not report it again.
void InstallCommandErrorHandler();
