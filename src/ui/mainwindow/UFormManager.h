#pragma once
// The main window's window manager: child windows and task files.
#include "platform/TObject.h"

#include <QString>

class TFormManager : public TObject {
public:
    // Opens a saved task file by its extension.
    virtual void OpenTaskFile(const QString &fileName) = 0;
    virtual void SetActiveIndex(int index) = 0;
    virtual int GetFormCount() = 0;
    virtual void CloseAllForms() = 0;
};
