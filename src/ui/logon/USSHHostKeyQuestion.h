#pragma once
// The interactive answer to an unknown SSH host key: a confirmation box with
// OK and Cancel. Without it (command-line mode) unknown keys are refused.
void InstallSSHHostKeyQuestion();
