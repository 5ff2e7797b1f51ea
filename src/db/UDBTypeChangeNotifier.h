#pragma once
// Told which database type the user picked in the logon window.
#include "platform/TObject.h"

#include <QString>

class TDBTypeChangeNotifier : public TObject {
public:
    virtual void DBTypeChanged(const QString &dbType);
};
