#pragma once
// The nine logon forms, registered by their qualified names
// ("USqliteLogonForm.TSqliteLogonForm") so the logon controllers of the core
// can create them. Idempotent.
void RegisterLogonForms();
