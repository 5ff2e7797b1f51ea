#pragma once
// Registers every content view the program has (once; later calls do nothing).
void RegisterDBViewForms();
